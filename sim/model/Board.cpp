/*
 * Board.cpp - the virtual chassis: its one state, models, slots, handles,
 * board memory, the summary and the recorded failure.
 */
#include <stdarg.h>

#include <algorithm>

#include "SimModel.h"
#include "SimPlatform.h"

namespace zsim
{

const Model g_aModels[] = {
    {"QT410", 1, 64ULL << 20, false, true},
    {"QT410E", 2, 64ULL << 20, false, true},
    {"QT720", 3, 1ULL << 30, true, false},
    {"QT720E", 4, 1ULL << 30, true, false},
};
const int g_nModels = sizeof g_aModels / sizeof g_aModels[0];

SimState &State()
{
    static SimState *pState = new SimState;
    return *pState;
}

short Fail(short nStatus, const char *szText) noexcept
{
    SimState &st = State();
    std::lock_guard<std::mutex> lk(st.mtxError);
    st.bHaveFailure = true;
    st.nFailureStatus = nStatus;
    snprintf(st.szFailureText, sizeof st.szFailureText, "%s", szText);
    return nStatus;
}

short Fail(short nStatus, const std::string &sText) noexcept
{
    return Fail(nStatus, sText.c_str());
}

int FindModel(const std::string &sName)
{
    for (int n = 0; n < g_nModels; n++)
        if (sName == g_aModels[n].szName)
            return n;
    return -1;
}

std::string FormatText(const char *szFormat, ...)
{
    char szText[1024];
    va_list args;
    va_start(args, szFormat);
    vsnprintf(szText, sizeof szText, szFormat, args);
    va_end(args);
    return szText;
}

/* Linux bus/device addresses read better in hexadecimal. */
std::string Location(int nSlot)
{
    if (nSlot >= 256)
        return FormatText("address 0x%x", nSlot);
    return FormatText("slot %d", nSlot);
}

/* "in slot 7", "at address 0x60c". */
static const char *LocationPreposition(int nSlot)
{
    return nSlot >= 256 ? "at" : "in";
}

std::string DescribeSlot(int nSlot, int nModel)
{
    return FormatText("%s %s %s", g_aModels[nModel].szName, LocationPreposition(nSlot),
                      Location(nSlot).c_str());
}

std::string Describe(const Board &board)
{
    return DescribeSlot(board.nSlot, board.nModel);
}

short OpenBoard(SimState &st, int nSlot, short *pnHandle)
{
    for (const std::unique_ptr<Board> &pBoard : st.vpBoards)
        if (pBoard->nSlot == nSlot)
        {
            *pnHandle = pBoard->nHandle;
            return ZV_OK;
        }
    auto it = st.chassis.mapChassis.find(nSlot);
    if (it == st.chassis.mapChassis.end())
        return Fail(ZV_NO_BOARD, "No board answers at " + Location(nSlot));
    if (st.vpBoards.size() >= 32767)
        return Fail(ZV_BAD_HANDLE, "No board handle left for " + Location(nSlot));
    std::unique_ptr<Board> pBoard(new Board);
    pBoard->nSlot = nSlot;
    pBoard->nModel = it->second;
    pBoard->nHandle = (short)(st.vpBoards.size() + 1);
    *pnHandle = pBoard->nHandle;
    st.vpBoards.push_back(std::move(pBoard));
    return ZV_OK;
}

void NoteOpen(SimState &st, int nSlot, short nStatus)
{
    st.bHaveOpened = true;
    st.nLastOpenSlot = nSlot;
    st.nLastOpenStatus = nStatus;
}

/* A bad handle usually comes from an open that failed and whose status
   was not looked at: the text names that open. */
Board *FindBoard(SimState &st, int nHandle)
{
    if (nHandle >= 1 && (size_t)nHandle <= st.vpBoards.size())
        return st.vpBoards[nHandle - 1].get();
    if (!st.bHaveOpened || st.nLastOpenStatus == ZV_OK)
        Fail(ZV_BAD_HANDLE, FormatText("Invalid board handle %d", nHandle));
    else if (st.nLastOpenStatus == ZV_NO_BOARD)
        Fail(ZV_BAD_HANDLE, FormatText("Invalid board handle %d: no board answered at %s", nHandle,
                                       Location(st.nLastOpenSlot).c_str()));
    else
        Fail(ZV_BAD_HANDLE,
             FormatText("Invalid board handle %d: opening %s failed with status %d", nHandle,
                        Location(st.nLastOpenSlot).c_str(), st.nLastOpenStatus));
    return nullptr;
}

uint64_t MemoryBytes(const Board &board)
{
    return BoardMemoryBytes(g_aModels[board.nModel].qwMemoryBytes);
}

short EnsureMemory(Board &board)
{
    if (board.pdwMemory)
        return ZV_OK;
    uint64_t qwBytes = MemoryBytes(board);
    board.pdwMemory = (uint32_t *)AllocateBoardMemory((size_t)qwBytes);
    if (!board.pdwMemory)
        return Fail(ZV_NO_MEMORY,
                    FormatText("The host cannot back the %llu MiB memory of %s",
                               (unsigned long long)(qwBytes >> 20), Describe(board).c_str()));
    return ZV_OK;
}

void FreeAllBoards(SimState &st)
{
    for (const std::unique_ptr<Board> &pBoard : st.vpBoards)
        if (pBoard->pdwMemory)
            FreeBoardMemory(pBoard->pdwMemory, (size_t)MemoryBytes(*pBoard));
    st.vpBoards.clear();
}

std::string QuotedName(const std::string &sName)
{
    std::string s = "\"";
    for (unsigned char c : sName)
        if (c == '"' || c == '\\')
            s += std::string("\\") + (char)c;
        else if (c < 0x20 || c >= 0x7f)
            s += FormatText("\\x%02x", c);
        else
            s += (char)c;
    return s + "\"";
}

/* A file name quoted as the state file writes it, in nRoom bytes where
   the whole name does not fit: its start and its end around "...", never
   cut inside an escape; "..." alone where nRoom leaves no more. */
static std::string ShortenedName(const std::string &sName, size_t nRoom)
{
    std::string sQuoted = QuotedName(sName);
    if (sQuoted.size() <= nRoom)
        return sQuoted;
    std::vector<std::string> vUnits; /* each byte as it is written */
    for (char c : sName)
    {
        std::string sUnit = QuotedName(std::string(1, c));
        vUnits.push_back(sUnit.substr(1, sUnit.size() - 2));
    }
    const size_t nFrame = sizeof "\"...\"" - 1;
    size_t nBudget = nRoom > nFrame ? nRoom - nFrame : 0;
    std::string sHead, sTail;
    size_t nFront = 0, nBack = vUnits.size();
    while (nFront < nBack && sHead.size() + vUnits[nFront].size() <= (nBudget + 1) / 2)
        sHead += vUnits[nFront++];
    while (nBack > nFront && sTail.size() + vUnits[nBack - 1].size() <= nBudget - sHead.size())
        sTail.insert(0, vUnits[--nBack]);
    return "\"" + sHead + "..." + sTail + "\"";
}

/* "Simulated " first, so that no run can take it for a real board. Every
   field keeps its place within nSize bytes (the NUL included): long file
   names are shortened, the longer one first. Where even the fields do not
   fit, the caller's copy cuts the text at its end. */
std::string Summary(const Board &board, const BoardState &state, short nType, int nSize)
{
    const Model &model = g_aModels[board.nModel];
    std::string sStart = FormatText(
        "Simulated %s (type %d) %s %s, serial ZQ%s-%04X, %llu MiB memory, ", model.szName, nType,
        LocationPreposition(board.nSlot), Location(board.nSlot).c_str(), model.szName + 2,
        (unsigned)board.nSlot & 0xffffu, (unsigned long long)(model.qwMemoryBytes >> 20));
    std::string sEnd = FormatText(", I/O bank bypass 0x%02x", state.byBypass);
    std::string sFpga = state.sFpga.empty() ? "" : QuotedName(state.sFpga);
    std::string sEeprom = state.sEeprom.empty() ? "" : QuotedName(state.sEeprom);
    auto fnCompose = [&]()
    {
        return sStart +
               (state.sFpga.empty() ? "no FPGA configuration" : "FPGA configuration " + sFpga) +
               ", " + (state.sEeprom.empty() ? "EEPROM empty" : "EEPROM " + sEeprom) + sEnd;
    };
    std::string sSummary = fnCompose();
    size_t nLimit = nSize > 0 ? (size_t)nSize - 1 : 0;
    if (sSummary.size() <= nLimit)
        return sSummary;
    size_t nFields = sSummary.size() - sFpga.size() - sEeprom.size();
    size_t nRoom = nLimit > nFields ? nLimit - nFields : 0;
    size_t nFpgaRoom =
        std::min(sFpga.size(), std::max(nRoom / 2, nRoom - std::min(nRoom, sEeprom.size())));
    if (!state.sFpga.empty())
        sFpga = ShortenedName(state.sFpga, nFpgaRoom);
    if (!state.sEeprom.empty())
        sEeprom = ShortenedName(state.sEeprom, nRoom - std::min(nRoom, sFpga.size()));
    return fnCompose();
}

} // namespace zsim
