/*
 * FakeDriver.cpp - the tests' one double of the driver: the 17 functions
 * without a board behind them, built as a shared ZORVAN library for the
 * end-to-end tests and linked in process by the front end's fuzz target.
 *
 * Contract: every call checks the arguments that the program must never
 * pass (null pointers, widths and sizes other than the fixed ones,
 * negative counts, unknown events, a routing call to a board without the
 * routing) and aborts the process on one, in every build.
 *
 * Record: with ZORVAN_FAKE_RECORD set, one line per call is appended to
 * that file: Name(arg=value, ...), integers in signed decimal, word
 * pointers as *pdwData=value, buffers as <buffer> or NULL, texts quoted
 * with \" \\ and \xNN escapes. The file is opened at the first call and
 * kept open to the end, as a driver's log may be, with the lowest free
 * descriptor: a program that left descriptor 1 free would see its output
 * land there. Each line is one write, so nothing is lost on an abort.
 *
 * Answers, by default: one board, handle 1, board type
 * ZORVAN_FAKE_BOARD_TYPE (default 3), load progress ZORVAN_FAKE_PERCENT
 * (default 100), summary "fake driver", error text "fake driver error N",
 * every wait gets an event; single-word reads give 0 and writes keep
 * nothing; block data written to the board (programmed write or DMA to the
 * board) is kept from offset 0 and given back by the reads, so the DMA
 * tests compare equal.
 *
 * Legal but hostile answers, where a case asks for them:
 * - ZORVAN_FAKE_FULL_TEXTS=1: the summary and the error text fill their
 *   whole buffer with letters (ABC...ZABC...) and no NUL.
 * - ZORVAN_FAKE_TEXT_BYTES=N: the summary and the error text are N such
 *   letters and a NUL (N from 1 to 4000), written whatever size the call
 *   is told, as a driver that ignores the size does.
 * - ZORVAN_FAKE_FAIL=Name:status,...: each call of the named functions
 *   answers that status (its out-arguments are still written).
 * - ZORVAN_FAKE_BOARDS=by-slot: the board is chosen by the slot, so that a
 *   fuzzer reaches every path from the command line alone. Slots 0 to 63
 *   hold a board whose type is given by slot % 6 (3, 1, 2, 3, 4, 0; type 0
 *   is one the program does not know), other slots are empty (status -1,
 *   no handle written; the later calls then meet handle 0 and answer -2).
 *   Registers and memory (1024 and 4096 words) are addressed, a range
 *   outside them fails with -6 (a longer DMA block after the program took
 *   its buffers); slot 9's block reads deliver word 3 inverted. Load
 *   progress rises by 1 + (length of the file name % 50) per query; an
 *   empty name fails to open (-9), a name starting with '~' jumps to 101
 *   and one starting with '=' stalls at 30. Waits succeed while the event
 *   is enabled, and on odd slots also call the callback, as a driver that
 *   does both would; on slots 48 to 63 the board falls silent after four
 *   waits, which then time out.
 *
 * Linked in process (FakeDriver.h), a unit test may also keep the calls in
 * memory, script the load progress query by query and have threads of the
 * driver's raise the callback while the event is enabled.
 */
#include "FakeDriver.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimStatus.h"
#include "Zorvan.h"

namespace
{

const short HANDLE = 1;
const int REGISTER_WORDS = 1024;
const int SLOT_MEMORY_WORDS = 4096;
/* Keeps a hostile count from making the default board's copy huge. */
const int KEPT_WORDS = 1 << 20;
const int MAX_SLOT = 64;

struct FakeBoard
{
    bool bOpen = false;
    int nSlot = -1;
    short nType = 3;
    std::vector<uint32_t> adwRegisters = std::vector<uint32_t>(REGISTER_WORDS);
    std::vector<uint32_t> adwMemory;
    bool bLoading = false;
    short nPercent = 0;
    short nStep = 1;
    char cLoadKind = 0;
    bool bEventEnabled = false;
    ZORVAN_EVENT_CALLBACK pfnCallback = nullptr;
    int nParam = 0;
    int nWaits = 0;
    int nQueries = 0;
};

std::mutex g_mutex;
FakeBoard g_board;

/* The in-process scripting, which a reset drops. */
bool g_bKeepCalls = false;
std::vector<std::string> g_asCalls;
std::function<FakeLoadAnswer(int)> g_fnLoadScript;
int g_nRaisingThreads = 0;
int g_nRaisesEach = 0;
std::atomic<bool> g_bRaising(false);
std::vector<std::thread> g_aRaisingThreads;

void StopRaising()
{
    g_bRaising = false;
    for (std::thread &thread : g_aRaisingThreads)
        thread.join();
    g_aRaisingThreads.clear();
}

void StartRaising(ZORVAN_EVENT_CALLBACK pfnCallback, int nParam)
{
    g_bRaising = true;
    for (int n = 0; n < g_nRaisingThreads; ++n)
        g_aRaisingThreads.emplace_back(
            [pfnCallback, nParam]
            {
                for (int k = 0; k < g_nRaisesEach && g_bRaising.load(); ++k)
                {
                    pfnCallback(HANDLE, 1, nParam);
                    std::this_thread::yield();
                }
            });
}

bool Setting(const char *szName, const char *szValue)
{
    const char *szSet = getenv(szName);
    return szSet != nullptr && strcmp(szSet, szValue) == 0;
}

bool BySlot()
{
    return Setting("ZORVAN_FAKE_BOARDS", "by-slot");
}

short NumberSetting(const char *szName, short nDefault)
{
    const char *szSet = getenv(szName);
    return (szSet != nullptr && *szSet != '\0') ? (short)atoi(szSet) : nDefault;
}

[[noreturn]] void Contract(const char *szFunction, const char *szWhat)
{
    fprintf(stderr, "fake driver: %s called with %s\n", szFunction, szWhat);
    abort();
}

void Require(bool bHolds, const char *szFunction, const char *szWhat)
{
    if (!bHolds)
        Contract(szFunction, szWhat);
}

/* ---- The record ---- */

void Record(const std::string &sLine)
{
    if (g_bKeepCalls)
        g_asCalls.push_back(sLine);
    const char *szFile = getenv("ZORVAN_FAKE_RECORD");
    if (szFile == nullptr || *szFile == '\0')
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    static int fdRecord = -1;
    if (fdRecord < 0)
        fdRecord = open(szFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fdRecord < 0)
        return;
    std::string sWhole = sLine + "\n";
    if (write(fdRecord, sWhole.data(), sWhole.size()) != (ssize_t)sWhole.size())
        abort(); /* a record cut short would pass for fewer calls */
}

std::string Int(const char *szName, int nValue)
{
    return std::string(szName) + "=" + std::to_string(nValue);
}

std::string Buffer(const char *szName, const void *pBuffer)
{
    return std::string(szName) + (pBuffer ? "=<buffer>" : "=NULL");
}

std::string Word(const char *szName, const uint32_t *pdwData)
{
    if (pdwData == nullptr)
        return std::string(szName) + "=NULL";
    return std::string("*") + szName + "=" + std::to_string(*pdwData);
}

std::string Text(const char *szName, const char *szText)
{
    if (szText == nullptr)
        return std::string(szName) + "=NULL";
    std::string s = std::string(szName) + "=\"";
    for (const char *pc = szText; *pc != '\0'; ++pc)
    {
        unsigned char c = (unsigned char)*pc;
        if (c == '"' || c == '\\')
        {
            s += '\\';
            s += (char)c;
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            char szHex[8];
            snprintf(szHex, sizeof szHex, "\\x%02X", c);
            s += szHex;
        }
        else
            s += (char)c;
    }
    return s + "\"";
}

void Call(const char *szName, std::initializer_list<std::string> asArgs)
{
    std::string sLine = std::string(szName) + "(";
    bool bFirst = true;
    for (const std::string &sArg : asArgs)
    {
        if (!bFirst)
            sLine += ", ";
        sLine += sArg;
        bFirst = false;
    }
    Record(sLine + ")");
}

/* ---- The answers ---- */

/* The status that ZORVAN_FAKE_FAIL gives szName's calls, or nStatus. */
short Answer(const char *szName, short nStatus)
{
    const char *szFail = getenv("ZORVAN_FAKE_FAIL");
    if (szFail == nullptr)
        return nStatus;
    std::string sFail = std::string(",") + szFail;
    std::string sKey = std::string(",") + szName + ":";
    size_t nAt = sFail.find(sKey);
    return nAt == std::string::npos ? nStatus : (short)atoi(sFail.c_str() + nAt + sKey.size());
}

void CopyText(const char *szText, char *szBuffer, int nSize)
{
    short nPastSize = NumberSetting("ZORVAN_FAKE_TEXT_BYTES", 0);
    if (nPastSize > 0 && nPastSize <= 4000)
    {
        for (int n = 0; n < nPastSize; ++n)
            szBuffer[n] = (char)('A' + n % 26);
        szBuffer[nPastSize] = '\0';
        return;
    }
    if (Setting("ZORVAN_FAKE_FULL_TEXTS", "1"))
    {
        for (int n = 0; n < nSize; ++n)
            szBuffer[n] = (char)('A' + n % 26);
        return;
    }
    snprintf(szBuffer, (size_t)nSize, "%s", szText);
}

/* The status pointer and the handle; ZV_BAD_HANDLE when the handle is not
   the open board's. */
short Opened(const char *szFunction, int nHandle, short *pnStatus)
{
    Require(pnStatus != nullptr, szFunction, "a null status pointer");
    return nHandle == HANDLE && g_board.bOpen ? ZV_OK : ZV_BAD_HANDLE;
}

/* The words nOffset.. of a space, or nullptr when nCount of them do not
   fit. The default board's memory takes any block from offset 0. */
uint32_t *Words(int nSpace, int nOffset, int nCount)
{
    std::vector<uint32_t> &adw = nSpace == 1 ? g_board.adwRegisters : g_board.adwMemory;
    if (nOffset < 0 || nOffset % 4 != 0 || nCount > (int)adw.size() - nOffset / 4)
        return nullptr;
    return adw.data() + nOffset / 4;
}

short Block(const char *szFunction, int nHandle, int nSpace, int nOffset, const uint32_t *padwIn,
            uint32_t *padwOut, int nWidth, int nCount, short *pnStatus)
{
    short nStatus = Opened(szFunction, nHandle, pnStatus);
    Require(nSpace == 1 || nSpace == 2, szFunction, "a space other than 1 and 2");
    Require(nWidth == 4, szFunction, "a width other than 4");
    Require(nCount >= 0, szFunction, "a negative count");
    Require((padwIn ? padwIn : padwOut) != nullptr, szFunction, "a null buffer");
    if (nStatus != ZV_OK)
        return nStatus;
    if (!BySlot())
    {
        /* The default board: block data from offset 0, as much as fits. */
        int nKept = std::min(nCount, KEPT_WORDS);
        if (padwIn && nSpace == 2)
            g_board.adwMemory.assign(padwIn, padwIn + nKept);
        else if (padwOut)
        {
            size_t nGiven = std::min(g_board.adwMemory.size(), (size_t)nCount);
            std::copy(g_board.adwMemory.begin(), g_board.adwMemory.begin() + nGiven, padwOut);
            std::fill(padwOut + nGiven, padwOut + nCount, 0u);
        }
        return ZV_OK;
    }
    uint32_t *padwSpace = Words(nSpace, nOffset, nCount);
    if (padwSpace == nullptr)
        return ZV_BAD_OFFSET;
    if (padwIn)
        std::copy(padwIn, padwIn + nCount, padwSpace);
    else
    {
        std::copy(padwSpace, padwSpace + nCount, padwOut);
        if (g_board.nSlot == 9 && nCount > 3)
            padwOut[3] = ~padwOut[3];
    }
    return ZV_OK;
}

/* One programmed block call, recorded, checked and answered: a write of
   padwIn when it is given, else a read into padwOut. */
void BlockCall(const char *szFunction, int nHandle, int nSpace, int nOffset, const uint32_t *padwIn,
               uint32_t *padwOut, int nWidth, int nCount, short *pnStatus)
{
    Call(szFunction, {Int("nHandle", nHandle), Int("nSpace", nSpace), Int("nOffset", nOffset),
                      Buffer("padwData", padwIn ? (const void *)padwIn : (const void *)padwOut),
                      Int("nWidth", nWidth), Int("nCount", nCount)});
    short nStatus =
        Block(szFunction, nHandle, nSpace, nOffset, padwIn, padwOut, nWidth, nCount, pnStatus);
    *pnStatus = Answer(szFunction, nStatus);
}

/* One single-word call, recorded, checked and answered: a read when
   pdwRead is given, else a write of *pdwWrite. */
void WordCall(const char *szFunction, int nHandle, int nSpace, int nOffset, uint32_t *pdwRead,
              const uint32_t *pdwWrite, int nSize, short *pnStatus)
{
    bool bRead = pdwWrite == nullptr;
    Call(szFunction,
         {Int("nHandle", nHandle), Int("nOffset", nOffset),
          bRead ? Buffer("pdwData", pdwRead) : Word("pdwData", pdwWrite), Int("nSize", nSize)});
    short nStatus = Opened(szFunction, nHandle, pnStatus);
    Require(bRead ? pdwRead != nullptr : pdwWrite != nullptr, szFunction, "a null word pointer");
    Require(nSize == 4, szFunction, "a word size other than 4");
    uint32_t *pdwWord = BySlot() ? Words(nSpace, nOffset, 1) : nullptr;
    if (nStatus == ZV_OK && BySlot() && pdwWord == nullptr)
        nStatus = ZV_BAD_OFFSET;
    else if (nStatus == ZV_OK && bRead)
        *pdwRead = pdwWord ? *pdwWord : 0;
    else if (nStatus == ZV_OK && pdwWord)
        *pdwWord = *pdwWrite;
    *pnStatus = Answer(szFunction, nStatus);
}

} // namespace

void FakeDriverReset(bool bKeepCalls)
{
    StopRaising();
    g_board = FakeBoard();
    g_bKeepCalls = bKeepCalls;
    g_asCalls.clear();
    g_fnLoadScript = nullptr;
    g_nRaisingThreads = 0;
    g_nRaisesEach = 0;
}

const std::vector<std::string> &FakeDriverCalls()
{
    return g_asCalls;
}

void FakeDriverScriptLoad(std::function<FakeLoadAnswer(int)> fnScript)
{
    g_fnLoadScript = std::move(fnScript);
}

void FakeDriverRaiseCallbacks(int nThreads, int nRaisesEach)
{
    g_nRaisingThreads = nThreads;
    g_nRaisesEach = nRaisesEach;
}

void FakeErrorText(int nStatus, char *szText, int nSize)
{
    snprintf(szText, (size_t)nSize, "fake driver error %d", nStatus);
}

/* C linkage and the export come from the declarations in Zorvan.h. */

ZORVAN_API int ZORVAN_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus)
{
    Call("ZorvanInitialize", {Int("nSlot", nSlot)});
    Require(pnStatus != nullptr && pnHandle != nullptr, "ZorvanInitialize", "a null pointer");
    Require(nSlot >= 0 && nSlot <= 0x7FFF, "ZorvanInitialize", "a slot outside 0 to 32767");
    static const short anTypes[] = {3, 1, 2, 3, 4, 0};
    short nStatus = ZV_OK;
    if (!BySlot())
        g_board.nType = NumberSetting("ZORVAN_FAKE_BOARD_TYPE", 3);
    else if (nSlot < MAX_SLOT)
    {
        g_board.nType = anTypes[nSlot % 6];
        g_board.adwMemory.assign(SLOT_MEMORY_WORDS, 0);
    }
    else
        nStatus = ZV_NO_BOARD;
    if (nStatus == ZV_OK)
    {
        g_board.bOpen = true;
        g_board.nSlot = nSlot;
        *pnHandle = HANDLE;
    }
    *pnStatus = Answer("ZorvanInitialize", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName, int nMode,
                                      short *pnStatus)
{
    Call("ZorvanLoad", {Int("nHandle", nHandle), Int("nTarget", nTarget),
                        Text("szFileName", szFileName), Int("nMode", nMode)});
    short nStatus = Opened("ZorvanLoad", nHandle, pnStatus);
    Require(szFileName != nullptr, "ZorvanLoad", "a null file name");
    Require(nTarget == 0 || nTarget == 1, "ZorvanLoad", "a target other than 0 and 1");
    Require(nMode == 1, "ZorvanLoad", "a mode other than 1");
    if (nStatus == ZV_OK && BySlot() && *szFileName == '\0')
        nStatus = ZV_FILE_ERROR;
    if (nStatus == ZV_OK)
    {
        g_board.bLoading = true;
        g_board.nQueries = 0;
        g_board.nPercent = 0;
        g_board.nStep = (short)(1 + strlen(szFileName) % 50);
        g_board.cLoadKind = *szFileName;
    }
    *pnStatus = Answer("ZorvanLoad", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
{
    Call("ZorvanLoadStatus", {Int("nHandle", nHandle)});
    short nStatus = Opened("ZorvanLoadStatus", nHandle, pnStatus);
    Require(pnPercent != nullptr, "ZorvanLoadStatus", "a null percentage pointer");
    if (nStatus == ZV_OK && g_fnLoadScript)
    {
        FakeLoadAnswer answer = g_fnLoadScript(g_board.nQueries++);
        *pnPercent = answer.nPercent;
        nStatus = answer.nStatus;
    }
    else if (nStatus == ZV_OK && !BySlot())
        *pnPercent = NumberSetting("ZORVAN_FAKE_PERCENT", 100);
    else if (nStatus == ZV_OK && !g_board.bLoading)
        nStatus = ZV_NO_LOAD;
    else if (nStatus == ZV_OK)
    {
        if (g_board.cLoadKind == '=')
            g_board.nPercent = 30;
        else if (g_board.cLoadKind == '~' && g_board.nPercent > 0)
            g_board.nPercent = 101;
        else
            g_board.nPercent = (short)std::min(100, g_board.nPercent + g_board.nStep);
        *pnPercent = g_board.nPercent;
    }
    *pnStatus = Answer("ZorvanLoadStatus", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData,
                                              int nSize, short *pnStatus)
{
    WordCall("ZorvanReadRegister", nHandle, 1, nOffset, pdwData, nullptr, nSize, pnStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                                            short *pnStatus)
{
    WordCall("ZorvanReadMemory", nHandle, 2, nOffset, pdwData, nullptr, nSize, pnStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanWriteRegister(int nHandle, int nOffset, const uint32_t *pdwData,
                                               int nSize, short *pnStatus)
{
    WordCall("ZorvanWriteRegister", nHandle, 1, nOffset, nullptr, pdwData, nSize, pnStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData,
                                             int nSize, short *pnStatus)
{
    WordCall("ZorvanWriteMemory", nHandle, 2, nOffset, nullptr, pdwData, nSize, pnStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset,
                                       const uint32_t *padwData, int nWidth, int nCount,
                                       short *pnStatus)
{
    BlockCall("ZorvanWrite", nHandle, nSpace, nOffset, padwData, nullptr, nWidth, nCount, pnStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanRead(int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                                      int nWidth, int nCount, short *pnStatus)
{
    BlockCall("ZorvanRead", nHandle, nSpace, nOffset, nullptr, padwData, nWidth, nCount, pnStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanDmaTransfer(int nHandle, int nDirection, uint32_t *padwData,
                                             int nWidth, int nCount, int nReserved1, int nReserved2,
                                             short *pnStatus)
{
    Call("ZorvanDmaTransfer",
         {Int("nHandle", nHandle), Int("nDirection", nDirection), Buffer("padwData", padwData),
          Int("nWidth", nWidth), Int("nCount", nCount), Int("nReserved1", nReserved1),
          Int("nReserved2", nReserved2)});
    Require(nDirection == 0 || nDirection == 1, "ZorvanDmaTransfer", "a bad direction");
    Require(nReserved1 == 0 && nReserved2 == 0, "ZorvanDmaTransfer", "reserved values not 0");
    Require(padwData != nullptr, "ZorvanDmaTransfer", "a null buffer");
    short nStatus = Block("ZorvanDmaTransfer", nHandle, 2, 0, nDirection == 1 ? padwData : nullptr,
                          nDirection == 1 ? nullptr : padwData, nWidth, nCount, pnStatus);
    *pnStatus = Answer("ZorvanDmaTransfer", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus)
{
    Call("ZorvanGetBoardType", {Int("nHandle", nHandle)});
    short nStatus = Opened("ZorvanGetBoardType", nHandle, pnStatus);
    Require(pnBoardType != nullptr, "ZorvanGetBoardType", "a null type pointer");
    if (nStatus == ZV_OK)
        *pnBoardType = g_board.nType;
    *pnStatus = Answer("ZorvanGetBoardType", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                 short *pnStatus)
{
    Call("ZorvanGetBoardSummary",
         {Int("nHandle", nHandle), Buffer("szSummary", szSummary), Int("nSize", nSize)});
    short nStatus = Opened("ZorvanGetBoardSummary", nHandle, pnStatus);
    Require(szSummary != nullptr, "ZorvanGetBoardSummary", "a null buffer");
    Require(nSize == 512, "ZorvanGetBoardSummary", "a size other than 512");
    if (nStatus == ZV_OK)
        CopyText("fake driver", szSummary, nSize);
    *pnStatus = Answer("ZorvanGetBoardSummary", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                short *pnStatus)
{
    Call("ZorvanGetErrorString",
         {Int("nError", nError), Buffer("szError", szError), Int("nSize", nSize)});
    Require(pnStatus != nullptr && szError != nullptr, "ZorvanGetErrorString", "a null pointer");
    Require(nSize == 128, "ZorvanGetErrorString", "a size other than 128");
    char szText[64];
    FakeErrorText(nError, szText, sizeof szText);
    CopyText(szText, szError, nSize);
    *pnStatus = Answer("ZorvanGetErrorString", ZV_OK);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                          ZORVAN_EVENT_CALLBACK pfnCallback, int nParam,
                                          short *pnStatus)
{
    Call("ZorvanSetEvent", {Int("nHandle", nHandle), Int("nEvent", nEvent), Int("nEnable", nEnable),
                            std::string("pfnCallback=") + (pfnCallback ? "<function>" : "NULL"),
                            Int("nParam", nParam)});
    short nStatus = Opened("ZorvanSetEvent", nHandle, pnStatus);
    Require(nEvent == 1, "ZorvanSetEvent", "an event other than 1");
    Require(nEnable == 0 || nEnable == 1, "ZorvanSetEvent", "an enable value other than 0 and 1");
    Require(nEnable == 0 || pfnCallback != nullptr, "ZorvanSetEvent", "no callback to enable");
    if (nStatus == ZV_OK)
    {
        StopRaising();
        g_board.bEventEnabled = nEnable == 1;
        g_board.pfnCallback = pfnCallback;
        g_board.nParam = nParam;
        if (nEnable == 1)
            StartRaising(pfnCallback, nParam);
    }
    *pnStatus = Answer("ZorvanSetEvent", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout, short *pnStatus)
{
    Call("ZorvanWaitOnEvent",
         {Int("nHandle", nHandle), Int("nEvent", nEvent), Int("nTimeout", nTimeout)});
    short nStatus = Opened("ZorvanWaitOnEvent", nHandle, pnStatus);
    Require(nEvent == 1, "ZorvanWaitOnEvent", "an event other than 1");
    Require(nTimeout == 1000 || nTimeout == 10000, "ZorvanWaitOnEvent", "an unusual time-out");
    const int SILENT_FROM_SLOT = 48, WAITS_BEFORE_SILENCE = 4;
    if (nStatus == ZV_OK && BySlot())
    {
        if (!g_board.bEventEnabled ||
            (g_board.nSlot >= SILENT_FROM_SLOT && ++g_board.nWaits > WAITS_BEFORE_SILENCE))
            nStatus = ZV_TIMEOUT;
        else if (g_board.nSlot % 2 == 1 && g_board.pfnCallback)
            g_board.pfnCallback(HANDLE, 1, g_board.nParam);
    }
    *pnStatus = Answer("ZorvanWaitOnEvent", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
{
    Call("ZorvanDiscardEvents", {Int("nHandle", nHandle), Int("nEvent", nEvent)});
    short nStatus = Opened("ZorvanDiscardEvents", nHandle, pnStatus);
    Require(nEvent == 1, "ZorvanDiscardEvents", "an event other than 1");
    *pnStatus = Answer("ZorvanDiscardEvents", nStatus);
    return 0;
}

ZORVAN_API int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue, short *pnStatus)
{
    Call("ZorvanSetExpansionBoardBypass", {Int("nHandle", nHandle), Int("nValue", nValue)});
    short nStatus = Opened("ZorvanSetExpansionBoardBypass", nHandle, pnStatus);
    Require(nStatus != ZV_OK || g_board.nType == 1 || g_board.nType == 2,
            "ZorvanSetExpansionBoardBypass", "a board of a type without the routing");
    if (nStatus == ZV_OK && (nValue < 0 || nValue > 255))
        nStatus = ZV_BAD_ARGUMENT;
    *pnStatus = Answer("ZorvanSetExpansionBoardBypass", nStatus);
    return 0;
}
