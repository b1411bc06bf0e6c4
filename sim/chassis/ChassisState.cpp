/*
 * ChassisState.cpp - the boards' kept state: the folder, the text of a
 * board's file, and the read-change-write of one board under its lock.
 *
 * A board's file, for a person to read:
 *
 *     ZORVAN simulated board state 1
 *     slot 7
 *     model QT720
 *     fpga "ZORVANExample-Tutorial.svf"
 *     eeprom empty
 *     bypass 0x00
 *
 * It is replaced whole (temporary file, then rename), so a reader sees the
 * old or the new text and a run killed at any point leaves one of them.
 */
#include "ChassisState.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "Settings.h"

namespace zsim
{

// Each board's state lives in one text file named after its slot, with a lock file beside it.
// OpenChassisStore decides whether anything is kept; if not, the same functions work on the
// caller's BoardState in memory. A change locks the board, reads the file afresh, applies a
// callback and replaces the file, so it builds on what another run wrote last. On the library's
// side the store is opened at first use and the state is cached in the Board, and the Keep
// functions all pass through Change. Unusable files and failed writes become warnings there and do
// not stop the run.
static const int FORMAT_VERSION = 1;
// The trailing space belongs to the header: the parser takes all that follows it on the line as
// the version.
static const char FORMAT_HEADER[] = "ZORVAN simulated board state ";

void PowerOn(BoardState &state)
{
    // The EEPROM itself is left alone, so an empty EEPROM leaves the FPGA unconfigured, and a
    // second power cycle changes nothing more.
    state.sFpga = state.sEeprom;
    state.byBypass = 0;
}

// Returns false just when state was wanted but its folder cannot be used; pvWarnings then holds
// the reason. True with bKept false is the deliberate choice to keep nothing.
bool OpenChassisStore(const ChassisSettings &settings, ChassisStore *pStore, const char *szPrefix,
                      const char *szRefused, std::vector<std::string> *pvWarnings)
{
    // Set before anything can fail, so that OpenStore does not try a refused folder again, and
    // warn again, at each driver call.
    pStore->bOpen = true;
    pStore->bKept = false;
    if (settings.bStateNone)
        return true;
    bool bDefault = settings.sStateFolder.empty();
    std::string sNote, sWhy;
    std::string sFolder = bDefault ? DefaultStateFolder(&sNote) : settings.sStateFolder;
    // This warning is independent of the outcome: it is added even if the folder then opens
    // without trouble.
    if (!sNote.empty())
        pvWarnings->push_back(WarningLine(
            szPrefix, "XDG_RUNTIME_DIR %t, so the chassis state is kept in %s: XDG_RUNTIME_DIR=%s",
            {sNote, sFolder, GetControl("XDG_RUNTIME_DIR")}));
    bool bChmod = false;
    if (sFolder.empty())
        sWhy = "is not named: the host names no per-user folder";
    else if (OpenStateFolder(sFolder, !bDefault, &pStore->folder, &sWhy, &bChmod))
    {
        pStore->bKept = true;
        return true;
    }
    /* Each refusal ends with its way out. */
    std::string sFormat = std::string(szRefused) + ": the folder " +
                          (bDefault ? "" : "that ZORVAN_SIM_STATE names ") + "%t: %s; remedy: " +
                          (bChmod ? "chmod 700 %s" : "ZORVAN_SIM_STATE=a folder of your own") +
                          ", or ZORVAN_SIM_STATE=none";
    // The reason comes before the folder, as in "the folder <reason>: <folder>". The third value
    // fills the placeholder after chmod 700, which is in the format only when bChmod is set.
    // szRefused becomes part of the format, so it must hold no percent sign of its own.
    pvWarnings->push_back(WarningLine(szPrefix, sFormat.c_str(), {sWhy, sFolder, sFolder}));
    return false;
}

void CloseChassisStore(ChassisStore *pStore)
{
    // The folder is released before the assignment below overwrites the fields that refer to it.
    CloseStateFolder(&pStore->folder);
    *pStore = ChassisStore();
}

/* Slots below 256 are the Windows slot numbers, the others Linux
   bus/device addresses, named as the summary names them. */
static std::string FileStem(int nSlot)
{
    // Slot 7 gives slot-7 and 263 gives address-0x107. The state, lock and temporary files of a
    // board all share this stem.
    return nSlot >= 256 ? FormatText("address-0x%x", nSlot) : FormatText("slot-%d", nSlot);
}

std::string StateFileName(int nSlot)
{
    return FileStem(nSlot) + ".txt";
}

// Gives the slot whose state file has exactly this name, or -1. ForgetAllBoardStates deletes what
// is accepted here, so near misses have to be refused.
int SlotOfStateFile(const std::string &sName)
{
    // The two values merely select the form to try: 0 the decimal slot name, 256 the hexadecimal
    // address.
    for (int nSlot : {0, 256})
    {
        const char *szPrefix = nSlot ? "address-0x" : "slot-";
        size_t nPrefix = strlen(szPrefix);
        if (sName.compare(0, nPrefix, szPrefix) != 0)
            continue;
        char *pEnd = nullptr;
        long lSlot = strtol(sName.c_str() + nPrefix, &pEnd, nSlot ? 16 : 10);
        // Building the name again from the number refuses other spellings: slot-07.txt reads as 7,
        // but 7 gives slot-7.txt. Likewise address-0x7.txt fails because 7 is below 256, and the
        // .lock and .tmp files fail on their endings. The range check comes before the cast to
        // int, which an overflowing number would not survive.
        if (lSlot >= 0 && lSlot <= 32767 && pEnd != sName.c_str() + nPrefix &&
            StateFileName((int)lSlot) == sName)
            return (int)lSlot;
    }
    return -1;
}

// On false, psName may hold the part decoded so far, so callers must not use it.
static bool Unquote(const std::string &sText, std::string *psName)
{
    if (sText.size() < 2 || sText.front() != '"' || sText.back() != '"')
        return false;
    psName->clear();
    for (size_t n = 1; n + 1 < sText.size(); n++)
    {
        char c = sText[n];
        if (c == '"')
            return false;
        if (c != '\\')
        {
            *psName += c;
            continue;
        }
        // A backslash right before the closing quote has nothing to escape; without this test the
        // closing quote itself would be taken as the escaped character.
        if (n + 2 >= sText.size())
            return false;
        char cNext = sText[++n];
        if (cNext == '"' || cNext == '\\')
            *psName += cNext;
        else if (cNext == 'x' && n + 3 < sText.size() && isxdigit((unsigned char)sText[n + 1]) &&
                 isxdigit((unsigned char)sText[n + 2]))
        {
            *psName += (char)strtol(sText.substr(n + 1, 2).c_str(), nullptr, 16);
            n += 2;
        }
        else
            return false;
    }
    // An empty name is refused, because absence has its own words, none and empty.
    return !psName->empty();
}

std::string FormatBoardState(int nSlot, int nModel, const BoardState &state)
{
    return FormatText("%s%d\nslot %d\nmodel %s\n", FORMAT_HEADER, FORMAT_VERSION, nSlot,
                      g_aModels[nModel].szName) +
           "fpga " + (state.sFpga.empty() ? "none" : QuotedName(state.sFpga)) + "\neeprom " +
           (state.sEeprom.empty() ? "empty" : QuotedName(state.sEeprom)) +
           FormatText("\nbypass 0x%02x\n", state.byBypass);
}

/* The value after "KEY " on line nLine, or false. */
static bool Field(const std::vector<std::string> &vLines, size_t nLine, const char *szKey,
                  std::string *psValue)
{
    // The space is part of the comparison, so "slot7" is no slot line. The caller makes sure that
    // line nLine exists.
    std::string sPrefix = std::string(szKey) + " ";
    if (vLines[nLine].compare(0, sPrefix.size(), sPrefix) != 0)
        return false;
    *psValue = vLines[nLine].substr(sPrefix.size());
    return true;
}

static bool ParseName(const std::string &sValue, const char *szAbsent, std::string *psName)
{
    if (sValue == szAbsent)
    {
        psName->clear();
        return true;
    }
    return Unquote(sValue, psName);
}

/* A value of the file as a reason quotes it: at most 40 bytes of it, so
   that a damaged file of any size gives a warning of one line. */
static std::string Excerpt(const std::string &sValue)
{
    // A longer value keeps 37 bytes and gets three dots, which makes 40 again.
    return sValue.size() <= 40 ? sValue : sValue.substr(0, 37) + "...";
}

// Returns an empty string on success, else the reason, worded to follow "state file NAME: ". The
// checks run from the general to the particular, so the reason names the first thing that makes
// the file unusable.
std::string ParseBoardState(const std::string &sText, int nSlot, int nModel, BoardState *pState)
{
    std::vector<std::string> vLines;
    size_t nStart = 0, nEnd;
    while ((nEnd = sText.find('\n', nStart)) != std::string::npos)
    {
        /* A file saved by a Windows editor ends its lines with CR LF. */
        size_t nLength = nEnd - nStart;
        if (nLength > 0 && sText[nEnd - 1] == '\r')
            nLength--;
        vLines.push_back(sText.substr(nStart, nLength));
        nStart = nEnd + 1;
    }
    // Text after the last line feed is not in vLines; nStart then stops short of the end, which
    // shows that the last line was cut.
    bool bWholeLines = nStart == sText.size();
    const size_t nLines = 6;
    size_t nHeader = sizeof FORMAT_HEADER - 1;
    std::string sFirst = vLines.empty() ? sText : vLines[0];
    if (sFirst.compare(0, nHeader, FORMAT_HEADER) != 0)
        return sText.empty() ? "it is empty" : "it is not a board state file";
    std::string sVersion = sFirst.substr(nHeader);
    // The version is judged before the number of lines, as another version may have a different
    // number. A first line without its line feed is skipped here, since its number may be cut
    // short, and is reported as truncated below.
    if (!vLines.empty() && sVersion != std::to_string(FORMAT_VERSION))
        return "it is of format version " + Excerpt(sVersion) + ", not " +
               std::to_string(FORMAT_VERSION);
    // Five complete lines and a piece of the sixth leave five entries, so the file counts as
    // truncated.
    if (vLines.size() < nLines || (vLines.size() == nLines && !bWholeLines))
        return "it is truncated";
    if (vLines.size() > nLines || !bWholeLines)
        return "it has more than the six lines of a board state";

    BoardState state;
    std::string sSlot, sModel, sFpga, sEeprom, sBypass;
    if (!Field(vLines, 1, "slot", &sSlot) || !Field(vLines, 2, "model", &sModel) ||
        !Field(vLines, 3, "fpga", &sFpga) || !Field(vLines, 4, "eeprom", &sEeprom) ||
        !Field(vLines, 5, "bypass", &sBypass))
        return "its lines are not slot, model, fpga, eeprom and bypass";
    // Compared as text, so "07" is refused for slot 7.
    if (sSlot != std::to_string(nSlot))
        return "it is for slot " + Excerpt(sSlot) + ", not " + std::to_string(nSlot);
    if (FindModel(sModel) < 0)
        return "it names the unknown model \"" + Excerpt(sModel) + "\"";
    // The model is known by now, so its name is short enough to quote without Excerpt.
    if (FindModel(sModel) != nModel)
        return "it is for a " + sModel + ", but " + Location(nSlot) + " holds a " +
               g_aModels[nModel].szName;
    if (!ParseName(sFpga, "none", &state.sFpga))
        return "its fpga line is neither none nor a quoted file name";
    if (!ParseName(sEeprom, "empty", &state.sEeprom))
        return "its eeprom line is neither empty nor a quoted file name";
    char *pEnd = nullptr;
    long lBypass = strtol(sBypass.c_str(), &pEnd, 16);
    // The length is tested first, so that index 2 exists. Four characters with 0x in front leave
    // two digits: 0x1f gives 31, while 0x1 and 0x100 are refused by their length.
    if (sBypass.size() != 4 || sBypass.compare(0, 2, "0x") != 0 || *pEnd != '\0' ||
        !isxdigit((unsigned char)sBypass[2]) || lBypass < 0 || lBypass > 255)
        return "its bypass is not a value 0x00 to 0xff";
    // The result is gathered in a local and copied once every line has passed, so a refused file
    // leaves *pState as it was.
    state.byBypass = (uint8_t)lBypass;
    *pState = state;
    return std::string();
}

static std::string LockName(int nSlot)
{
    // The lock needs a file of its own: the state file is replaced by a rename, and a lock on the
    // old file would not hold off a run that opens the new one.
    return FileStem(nSlot) + ".lock";
}

/* With the board's lock held. */
static bool ReadLocked(const ChassisStore &store, int nSlot, int nModel, BoardState *pState,
                       std::string *psProblem)
{
    *pState = BoardState();
    std::string sName = StateFileName(nSlot), sText, sWhy;
    int nRead = ReadStateFile(store.folder, sName, &sText, &sWhy);
    // Without text to parse, sWhy from the read decides alone: if it is empty, the board simply
    // has its default state and this counts as success.
    if (nRead > 0)
        sWhy = ParseBoardState(sText, nSlot, nModel, pState);
    if (sWhy.empty())
        return true;
    *psProblem = "state file " + sName + ": " + sWhy;
    return false;
}

bool ReadBoardState(const ChassisStore &store, int nSlot, int nModel, BoardState *pState,
                    std::string *psProblem)
{
    *pState = BoardState();
    if (!store.bKept)
        return true;
    FileLock lock;
    if (!LockStateFile(store.folder, LockName(nSlot), false, &lock, psProblem))
        return false;
    bool bRead = ReadLocked(store, nSlot, nModel, pState, psProblem);
    UnlockStateFile(&lock);
    return bRead;
}

// fnChange runs exactly once on each path, even when locking or writing fails, so the caller's
// *pState shows the effect although it was not kept. The return value tells whether keeping
// worked.
bool ChangeBoardState(ChassisStore &store, int nSlot, int nModel,
                      const std::function<void(BoardState &)> &fnChange, BoardState *pState,
                      std::string *psProblem, std::string *psDamage)
{
    if (!store.bKept)
    {
        // *pState is not reset here: without a file, the caller's copy is the only record of
        // earlier changes.
        fnChange(*pState);
        return true;
    }
    FileLock lock;
    std::string sWhy;
    if (!LockStateFile(store.folder, LockName(nSlot), true, &lock, &sWhy))
    {
        fnChange(*pState);
        *psProblem = sWhy;
        return false;
    }
    // The result is not needed: an unusable file leaves a default state and its reason in
    // psDamage, and the write below then replaces that file.
    ReadLocked(store, nSlot, nModel, pState, psDamage);
    fnChange(*pState);
    // One temporary name per board is enough, because the lock is held from before the read until
    // after the rename.
    bool bWritten = ReplaceStateFile(store.folder, StateFileName(nSlot), FileStem(nSlot) + ".tmp",
                                     FormatBoardState(nSlot, nModel, *pState),
                                     store.bDieBeforeRename, psProblem);
    UnlockStateFile(&lock);
    return bWritten;
}

// Goes by the files in the folder and not by the chassis settings, so the state of a slot that no
// longer has a board goes too. A failure stops it, and boards already forgotten stay forgotten.
bool ForgetAllBoardStates(const ChassisStore &store, std::string *psProblem)
{
    if (!store.bKept)
        return true;
    std::vector<std::string> vNames;
    if (!ListStateFolder(store.folder, &vNames, psProblem))
        return false;
    for (const std::string &sName : vNames)
    {
        int nSlot = SlotOfStateFile(sName);
        if (nSlot < 0)
            continue;
        FileLock lock;
        // The file is removed just when the lock was obtained. UnlockStateFile below runs in
        // either case, so it has to accept a lock that was not taken.
        bool bRemoved = LockStateFile(store.folder, LockName(nSlot), true, &lock, psProblem) &&
                        RemoveStateFile(store.folder, sName, psProblem);
        UnlockStateFile(&lock);
        if (!bRemoved)
            return false;
    }
    return true;
}

/* ---- The library's side ---- */

/* Never destroyed, as the library's state is not. */
static ChassisStore &LibraryStore()
{
    static ChassisStore *pStore = new ChassisStore;
    return *pStore;
}

void CloseLibraryStore()
{
    CloseChassisStore(&LibraryStore());
}

void SetLibraryStoreDiesBeforeRename(bool bDie)
{
    LibraryStore().bDieBeforeRename = bDie;
}

static ChassisStore &OpenStore(SimState &st)
{
    ChassisStore &store = LibraryStore();
    if (!store.bOpen)
    {
        std::vector<std::string> vWarnings;
        OpenChassisStore(st.chassis, &store, "ZORVAN sim: ",
                         "not keeping the chassis state, this run starts with a fresh chassis "
                         "that is not kept",
                         &vWarnings);
        for (const std::string &sWarning : vWarnings)
            WriteWarningLine(sWarning);
    }
    return store;
}

static void WarnDamage(const ChassisStore &store, const Board &board, const std::string &sProblem)
{
    WarnControl("%t; %t starts as at power-on; chassis folder %s", sProblem, Describe(board),
                store.folder.sPath);
}

const BoardState &KeptBoardState(SimState &st, Board &board)
{
    if (!board.bStateRead)
    {
        std::string sProblem;
        ChassisStore &store = OpenStore(st);
        if (!ReadBoardState(store, board.nSlot, board.nModel, &board.state, &sProblem))
            WarnDamage(store, board, sProblem);
        board.bStateRead = true;
    }
    return board.state;
}

static void Change(SimState &st, Board &board, const std::function<void(BoardState &)> &fnChange)
{
    ChassisStore &store = OpenStore(st);
    std::string sProblem, sDamage;
    bool bKept = ChangeBoardState(store, board.nSlot, board.nModel, fnChange, &board.state,
                                  &sProblem, &sDamage);
    // A board whose state was read before gets no warning here; otherwise CurrentBoardState and
    // the next change would both report the same damaged file.
    if (!sDamage.empty() && !board.bStateRead)
        WarnDamage(store, board, sDamage);
    // The change has filled board.state, so CurrentBoardState need not read the file again.
    board.bStateRead = true;
    /* The driver call succeeds as on a board; only keeping its effect
       failed, and the state kept before stays whole. */
    if (!bKept && !store.bWarnedWrite)
    {
        // The flag belongs to the store and not to the board, so a full disk gives one warning for
        // the whole chassis.
        store.bWarnedWrite = true;
        WarnControl("cannot keep the state of %t, the run goes on: %t; chassis folder %s; "
                    "remedy: ZORVAN_SIM_STATE=none runs without keeping it",
                    Describe(board), sProblem, store.folder.sPath);
    }
}

/* An interrupted reconfiguration or flash write leaves nothing usable,
   so the target is empty from the start of the load until it completes. */
void KeepLoadStarted(SimState &st, Board &board, int nTarget)
{
    // Target 0 is the FPGA, any other value the EEPROM. The empty name is written at once, so a
    // run killed during the load leaves it for the next run to find.
    Change(st, board,
           [nTarget](BoardState &state) { (nTarget == 0 ? state.sFpga : state.sEeprom).clear(); });
}

void KeepLoadCompleted(SimState &st, Board &board, int nTarget, const std::string &sFile)
{
    // Capturing sFile by reference is sound because Change calls the function before it returns.
    Change(st, board,
           [nTarget, &sFile](BoardState &state)
           { (nTarget == 0 ? state.sFpga : state.sEeprom) = sFile; });
}

void KeepBypass(SimState &st, Board &board, uint8_t byBypass)
{
    // Just the bypass is set; both file names come from the state read again under the lock, so a
    // load kept by another run is not undone.
    Change(st, board, [byBypass](BoardState &state) { state.byBypass = byBypass; });
}

} // namespace zsim
