/*
 * ZorvanSim.cpp - the 17 exported driver functions of the simulated board.
 *
 * Each call reads the controls (once), counts itself for fault injection,
 * validates every argument before touching anything, dispatches to the
 * board, writes its status and appends its trace line. A call whose status
 * pointer is null cannot report anything and does nothing. No exception
 * leaves the library: what the host refuses (memory, a thread) becomes a
 * status.
 */
#include <string.h>

#include <new>
#include <system_error>

#include "SimInternal.h"
#include "SimPlatform.h"
#include "SimTesting.h"

namespace zsim
{

// Indexed by FUNCTION value for trace lines and failure texts, so the order must follow that
// enumeration. A name out of place would label the calls of another function.
const char *const g_aszFunctions[FN_COUNT] = {"ZorvanInitialize",
                                              "ZorvanLoad",
                                              "ZorvanLoadStatus",
                                              "ZorvanReadRegister",
                                              "ZorvanReadMemory",
                                              "ZorvanWriteRegister",
                                              "ZorvanWriteMemory",
                                              "ZorvanWrite",
                                              "ZorvanRead",
                                              "ZorvanDmaTransfer",
                                              "ZorvanGetBoardType",
                                              "ZorvanGetBoardSummary",
                                              "ZorvanGetErrorString",
                                              "ZorvanSetEvent",
                                              "ZorvanWaitOnEvent",
                                              "ZorvanDiscardEvents",
                                              "ZorvanSetExpansionBoardBypass"};

// The state is created on first use and never deleted, so its mutexes stay valid for code that
// still runs during static destruction, such as the event thread or a late driver call. The
// language makes the initialization of a local static thread-safe, so concurrent first calls get
// the same object.
SimState &State()
{
    static SimState *pState = new SimState;
    return *pState;
}

// Keeps one failure for the whole library; a later one from any thread replaces it. The status is
// stored beside the text so that ZorvanGetErrorString can tell whether the text belongs to the
// code it is asked about. It is often called with st.mtx held, so the lock order is st.mtx before
// mtxError, and code holding mtxError must not take st.mtx.
short Fail(short nStatus, const char *szText) noexcept
{
    SimState &st = State();
    std::lock_guard<std::mutex> lk(st.mtxError);
    st.bHaveFailure = true;
    st.nFailureStatus = nStatus;
    // Long texts are cut to the buffer and still terminated. The "%s" format keeps a percent sign
    // inside the text from being read as a conversion. Nothing is allocated, so Unexpected can use
    // this when memory has run out.
    snprintf(st.szFailureText, sizeof st.szFailureText, "%s", szText);
    return nStatus;
}

// The caller builds the string before this noexcept function is entered, so a failed allocation in
// FormatText still reaches the handlers in Guarded instead of ending the process.
short Fail(short nStatus, const std::string &sText) noexcept
{
    return Fail(nStatus, sText.c_str());
}

/* Stops the event thread at process end, so that exit() never leaves it
   calling back into a program whose statics are being torn down. The
   board memory stays: a thread still inside a copy may be using it, and
   the end of the process gives it back. */
struct ShutdownAtExit
{
    ~ShutdownAtExit()
    {
        StopEventThread();
    }
};
static ShutdownAtExit g_shutdownAtExit;

// Lives for one exported call, inside the try block of Guarded. The constructor counts the call
// and decides on an injected failure before the body looks at its arguments. The body then adds
// the arguments to line and ends through EndsEarly or Finish, which write the trace line.
struct Call
{
    FUNCTION nFunction;
    TraceLine line;
    bool bInjected = false;
    short nInjected = 0;

    explicit Call(FUNCTION nFn) : nFunction(nFn)
    {
        SimState &st = State();
        // One lock covers the first reading of the controls, the counters and the rule search, so
        // concurrent calls get distinct numbers and a rule for one call number matches one call.
        std::lock_guard<std::mutex> lk(st.mtx);
        if (!st.bControlsRead)
            ReadControls(st);
        // Copied once, so that the arguments and outputs of a call are either all collected or all
        // skipped, even if tracing stops halfway.
        line.bOn = st.bTraceOn;
        // Incremented before use, so the first call is number 1 and 0 stays free to mean "each
        // call" in a rule.
        uint64_t qwCall = ++st.aqwCalls[nFn];
        // Error-text queries get 0 and do not advance the shared count, so a program that asks for
        // texts does not shift the calls that FN_ANY rules aim at. In the sequence
        // ZorvanInitialize, ZorvanGetErrorString, ZorvanRead the numbers are 1, 0 and 2, and a
        // rule for any call number 2 hits ZorvanRead.
        uint64_t qwAnyCall = nFn == FN_GET_ERROR_STRING ? 0 : ++st.qwAnyCalls;
        // The first matching rule wins, so the order of the rules matters. With a rule for
        // ZorvanRead call 2 followed by an FN_ANY rule with qwCall 0, the second ZorvanRead gets
        // the status of the first rule, and other calls, except error-text queries, get that of
        // the second.
        for (const FailRule &rule : st.ctl.vFail)
        {
            bool bMatch =
                rule.nFunction == FN_ANY
                    ? qwAnyCall != 0 && (rule.qwCall == 0 || rule.qwCall == qwAnyCall)
                    : rule.nFunction == nFn && (rule.qwCall == 0 || rule.qwCall == qwCall);
            if (bMatch)
            {
                bInjected = true;
                nInjected = rule.nStatus;
                break;
            }
        }
    }

    /* True when the call ends before doing anything: no status pointer,
       or a failure injected by ZORVAN_SIM_FAIL. */
    bool EndsEarly(short *pnStatus)
    {
        // Tested before the injection, because Finish writes through the pointer. The constructor
        // has already counted the call, so a failure that was due for it is used up without being
        // reported.
        if (!pnStatus)
        {
            WriteTrace(State(), g_aszFunctions[nFunction], line, "pnStatus=NULL");
            return true;
        }
        if (!bInjected)
            return false;
        // Recorded like a real failure, so that ZorvanGetErrorString returns this text when asked
        // about the injected status.
        Fail(nInjected, FormatText("%s: failure injected by ZORVAN_SIM_FAIL (status %d)",
                                   g_aszFunctions[nFunction], nInjected));
        Finish(pnStatus, nInjected);
        return true;
    }

    // Writes through pnStatus unchecked, so a body must have ruled out a null pointer first,
    // normally through EndsEarly. Call it without st.mtx held: a slow trace file then does not
    // hold up calls that need the board state.
    int Finish(short *pnStatus, short nStatus)
    {
        *pnStatus = nStatus;
        WriteTrace(State(), g_aszFunctions[nFunction], line,
                   FormatText("nStatus=%d", nStatus).c_str());
        return nStatus;
    }
};

/* What the host refused, or what the library did not expect, ends the
   call with a status and a text; nothing is allocated on the way. */
static int Unexpected(FUNCTION nFunction, short *pnStatus, const char *szWhat,
                      const char *szReason) noexcept
{
    // A long exception text is cut to this buffer. Passing it on as a plain character array
    // selects the Fail overload that takes a C string, so no std::string is created.
    char szText[256];
    snprintf(szText, sizeof szText, "%s in %s: %s", szWhat, g_aszFunctions[nFunction], szReason);
    /* The error-text query keeps the failure that the caller asks about. */
    if (nFunction != FN_GET_ERROR_STRING)
        Fail(ZV_NO_RESOURCES, szText);
    // Tested here as well, because an exception can leave the body before EndsEarly has looked at
    // the pointer, for example while the trace arguments are being built.
    if (!pnStatus)
        return 0;
    *pnStatus = ZV_NO_RESOURCES;
    // The Call object was destroyed when the exception left the try block, and its collected
    // arguments with it, so the short form of the trace line is used.
    WriteTraceUnbuilt(State(), g_aszFunctions[nFunction], ZV_NO_RESOURCES);
    return ZV_NO_RESOURCES;
}

/* Every exported function runs its body through this. */
template <typename Body> static int Guarded(FUNCTION nFunction, short *pnStatus, Body body) noexcept
{
    // The Call is built inside the try block because reading the controls can throw too. The locks
    // in the bodies are scoped objects, so unwinding releases them before a handler calls
    // Unexpected, which takes mtxError and mtxTrace itself. Every handler reports ZV_NO_RESOURCES;
    // the texts tell them apart. The two specific types must come before std::exception, their
    // base, or their handlers would never run.
    try
    {
        Call call(nFunction);
        return body(call);
    }
    catch (const std::bad_alloc &)
    {
        return Unexpected(nFunction, pnStatus, "Out of resources", "the host has no memory left");
    }
    catch (const std::system_error &e)
    {
        // The standard library throws this type when a thread cannot be started or a mutex cannot
        // be locked.
        return Unexpected(nFunction, pnStatus, "Out of resources", e.what());
    }
    catch (const std::exception &e)
    {
        return Unexpected(nFunction, pnStatus, "Unexpected failure", e.what());
    }
    catch (...)
    {
        return Unexpected(nFunction, pnStatus, "Unexpected failure", "unknown exception");
    }
}

// Shared by the three event functions, which call it after the handle check, so a bad handle is
// reported before a bad event number.
static short CheckEvent(int nEvent)
{
    if (nEvent != 1)
        return Fail(ZV_BAD_EVENT, FormatText("Unknown event %d (only event 1 exists)", nEvent));
    return ZV_OK;
}

static const char *SpaceName(int nSpace)
{
    return nSpace == SPACE_REGISTERS ? "register" : "memory";
}

// Any value other than SPACE_REGISTERS counts as memory, so nSpace must be validated first, as
// Access does.
static uint64_t SpaceBytes(const Board &board, int nSpace)
{
    return nSpace == SPACE_REGISTERS ? (uint64_t)REGISTER_SPACE_BYTES : MemoryBytes(board);
}

/* Offset and extent of an access of llCount words within a space. */
static short CheckRange(const Board &board, int nSpace, int nOffset, long long llCount)
{
    // Expects llCount to be zero or more, since it is converted to unsigned below. In a space of
    // 0x1000 bytes, offset 0xFFC with 1 word ends exactly at 0x1000 and passes, while 2 words end
    // at 0x1004 and fail. Offset 0x1000 passes with 0 words and fails with 1.
    uint64_t qwSize = SpaceBytes(board, nSpace);
    std::string sSpace = FormatText("the %s space of %s (0x%llx bytes)", SpaceName(nSpace),
                                    Describe(board).c_str(), (unsigned long long)qwSize);
    // Must come before the conversions to uint64_t, which would turn a negative offset into a huge
    // positive one.
    if (nOffset < 0)
        return Fail(ZV_BAD_OFFSET, FormatText("Offset %d is outside %s", nOffset, sSpace.c_str()));
    if (nOffset % 4 != 0)
        return Fail(ZV_UNALIGNED, FormatText("Unaligned access of width 4 to %s offset 0x%x",
                                             SpaceName(nSpace), nOffset));
    // Separates a start outside the space from an access that starts inside and runs past the end,
    // so each gets its own text. With a count of zero the check below decides: the end of the
    // space is accepted, anything beyond it is not.
    if ((uint64_t)nOffset >= qwSize && llCount > 0)
        return Fail(ZV_BAD_OFFSET,
                    FormatText("Offset 0x%x is outside %s", nOffset, sSpace.c_str()));
    // Computed in 64 bits, so the largest int offset and count cannot wrap around and pass as a
    // small sum.
    if ((uint64_t)nOffset + (uint64_t)llCount * 4 > qwSize)
        return Fail(ZV_BAD_OFFSET, FormatText("Access of %lld words at offset 0x%x is outside %s",
                                              llCount, nOffset, sSpace.c_str()));
    return ZV_OK;
}

/* Single-word and programmed block access. bWindow: the board's own
   memory window, which serves space 2 whatever the design's mode. */
static short Access(int nHandle, int nSpace, int nOffset, void *pData, const char *szBuffer,
                    int nWidth, int nCount, bool bWrite, bool bWindow)
{
    // The checks run in a fixed order: handle, space, width, count, pointer, range. A call with
    // several bad arguments therefore reports the first in that order, and nothing is copied
    // before all have passed.
    SimState &st = State();
    std::unique_lock<std::mutex> lk(st.mtx);
    Board *pBoard = FindBoard(st, nHandle);
    if (!pBoard)
        return ZV_BAD_HANDLE;
    if (nSpace != SPACE_REGISTERS && nSpace != SPACE_MEMORY)
        return Fail(ZV_BAD_SPACE,
                    FormatText("Unknown address space %d (1 registers, 2 memory)", nSpace));
    if (nWidth != 4)
        return Fail(ZV_BAD_WIDTH,
                    FormatText("Width %d is not supported: data words are 4 bytes", nWidth));
    if (nCount < 0)
        return Fail(ZV_BAD_COUNT, FormatText("Negative word count %d", nCount));
    // A null buffer is accepted with a count of zero, because nothing is copied then. The offset
    // is still checked.
    if (!pData && nCount > 0)
        return Fail(ZV_NULL_POINTER, FormatText("Null data pointer %s", szBuffer));
    // An empty access ends here, after validation but before the mode check and EnsureMemory, so
    // it never causes board memory to be set up.
    short nStatus = CheckRange(*pBoard, nSpace, nOffset, nCount);
    if (nStatus != ZV_OK || nCount == 0)
        return nStatus;
    size_t nBytes = (size_t)nCount * 4;
    size_t nFirst = (size_t)nOffset / 4;

    if (nSpace == SPACE_REGISTERS)
    {
        // Registers are copied with st.mtx held throughout, so a block read never sees a block
        // write half done.
        uint32_t *pdwRegister = pBoard->adwRegisters + nFirst;
        if (!bWrite)
        {
            memcpy(pData, pdwRegister, nBytes);
            return ZV_OK;
        }
        const size_t nPulse = REG_PULSE / 4;
        // The old value must be saved before the copy overwrites it. AfterRegisterWrite receives
        // it and can compare it with the new one in adwRegisters.
        uint32_t dwOldPulse = pBoard->adwRegisters[nPulse];
        memcpy(pdwRegister, pData, nBytes);
        // Runs when the written block covers the pulse register anywhere, not only when it starts
        // there. A block of 2 words starting one word before it does; a block of 1 word at that
        // place does not. Other registers are simply stored.
        if (nFirst <= nPulse && nPulse < nFirst + (size_t)nCount)
            AfterRegisterWrite(st, *pBoard, (int)nPulse, dwOldPulse);
        return ZV_OK;
    }

    /* A block access outside mode 4 is an unserved bus cycle. */
    if (!bWindow && pBoard->adwRegisters[REG_MODE / 4] != MODE_PROGRAMMED)
    {
        // The lock is released before the fill, which touches only the caller's buffer and can be
        // long.
        lk.unlock();
        // A read returns words of 0xFFFFFFFF and a write is dropped. Both report ZV_OK, so the
        // caller sees wrong data rather than an error, and the board memory stays as it was.
        if (!bWrite)
            memset(pData, 0xFF, nBytes);
        return ZV_OK;
    }
    // The memory pointer may be used only after this has succeeded. It runs under st.mtx, as it
    // works on the shared state and the board.
    nStatus = EnsureMemory(st, *pBoard);
    if (nStatus != ZV_OK)
        return nStatus;
    uint32_t *pdwMemory = pBoard->pdwMemory + nFirst;
    // Large copies run without the lock, so other calls and boards go on meanwhile. This relies on
    // the memory staying in place once it is set up. Two threads that use the same words at the
    // same time must order their accesses themselves.
    lk.unlock();
    if (bWrite)
        memcpy(pdwMemory, pData, nBytes);
    else
        memcpy(pData, pdwMemory, nBytes);
    return ZV_OK;
}

static short DmaTransfer(int nHandle, int nDirection, uint32_t *padwData, int nWidth, int nCount)
{
    SimState &st = State();
    std::unique_lock<std::mutex> lk(st.mtx);
    Board *pBoard = FindBoard(st, nHandle);
    if (!pBoard)
        return ZV_BAD_HANDLE;
    // The model is checked before the other arguments, so a board without DMA answers
    // ZV_NOT_SUPPORTED even if they are wrong too.
    if (!g_aModels[pBoard->nModel].bDma)
        return Fail(ZV_NOT_SUPPORTED,
                    FormatText("%s has no DMA engine", Describe(*pBoard).c_str()));
    if (nDirection != 0 && nDirection != 1)
        return Fail(ZV_BAD_DIRECTION,
                    FormatText("Unknown DMA direction %d (0 board to buffer, 1 buffer to board)",
                               nDirection));
    if (nWidth != 4)
        return Fail(ZV_BAD_WIDTH,
                    FormatText("Width %d is not supported: data words are 4 bytes", nWidth));
    if (nCount < 0)
        return Fail(ZV_BAD_COUNT, FormatText("Negative word count %d", nCount));
    if (!padwData && nCount > 0)
        return Fail(ZV_NULL_POINTER, "Null data pointer padwData");
    size_t nBytes = (size_t)nCount * 4;

    const uint32_t *padwRegisters = pBoard->adwRegisters;
    // The mode register decides whether the design takes part. Direction 1 needs
    // MODE_HOST_TO_BOARD and direction 0 needs MODE_BOARD_TO_HOST, so the program must set the
    // matching mode before the transfer.
    uint32_t dwMode = padwRegisters[REG_MODE / 4];
    bool bServed = (nDirection == 1 && dwMode == MODE_HOST_TO_BOARD) ||
                   (nDirection == 0 && dwMode == MODE_BOARD_TO_HOST);
    if (!bServed)
    {
        lk.unlock();
        // As in Access, an unserved read fills the buffer with 0xFF bytes and still returns ZV_OK.
        // The start address is not looked at in this case. The size test keeps memset away from a
        // null buffer, which is allowed when the count is zero.
        if (nDirection == 0 && nBytes > 0)
            memset(padwData, 0xFF, nBytes);
        return ZV_OK;
    }
    // The board address comes from a register that the program wrote earlier, not from an
    // argument, so it is validated at the time of the transfer.
    uint32_t dwStart = padwRegisters[REG_START / 4];
    if (dwStart % 4 != 0)
        return Fail(ZV_UNALIGNED, FormatText("DMA start address 0x%x in register 0x3f0 is not a "
                                             "multiple of 4",
                                             dwStart));
    // The range is checked against the requested count, not the smaller number that the byte count
    // register may allow. A request that runs past the end is refused even if the register would
    // have stopped it in time. The sum is formed in 64 bits so that a high start address cannot
    // wrap.
    if ((uint64_t)dwStart + nBytes > MemoryBytes(*pBoard))
        return Fail(ZV_BAD_OFFSET,
                    FormatText("DMA of %d words from address 0x%x is outside the memory space of "
                               "%s (0x%llx bytes)",
                               nCount, dwStart, Describe(*pBoard).c_str(),
                               (unsigned long long)MemoryBytes(*pBoard)));
    /* The design moves no more than its byte count register allows. */
    size_t nWords = padwRegisters[REG_BYTES / 4] / 4;
    // The smaller of the two limits wins, and an incomplete last word is not moved. With 42 in the
    // byte count register and nCount 16, 42 / 4 gives 10 words; with 100 in the register, 25 is
    // cut to 16.
    if (nWords > (size_t)nCount)
        nWords = (size_t)nCount;
    uint32_t *pdwMemory = nullptr;
    // With nothing to move, the board memory is not set up and pdwMemory stays null. The code
    // below uses it only when nWords is above zero.
    if (nWords > 0)
    {
        short nStatus = EnsureMemory(st, *pBoard);
        if (nStatus != ZV_OK)
            return nStatus;
        pdwMemory = pBoard->pdwMemory + dwStart / 4;
    }
    // True only if the chosen word lies within the words really moved: index 10 needs at least 11.
    // The controls are read here because st.ctl must not be read once the lock is released.
    bool bCorrupt = st.ctl.bCorrupt && nWords > st.ctl.qwCorruptWord;
    size_t nCorrupt = (size_t)st.ctl.qwCorruptWord;
    lk.unlock();

    // The target is the caller's buffer when reading and the board memory when writing, so a
    // corruption shows up at the receiving end and the source stays intact.
    uint32_t *pdwTarget = nDirection == 0 ? padwData : pdwMemory;
    if (nWords > 0)
        memcpy(pdwTarget, nDirection == 0 ? pdwMemory : padwData, nWords * 4);
    // The part of the buffer that the board did not fill reads as 0xFFFFFFFF. In the example of 10
    // words moved for a count of 16, the last 6 are filled. When writing, the surplus words of the
    // caller are ignored.
    if (nDirection == 0 && nWords < (size_t)nCount)
        memset(padwData + nWords, 0xFF, ((size_t)nCount - nWords) * 4);
    // Done after the copy, which would otherwise overwrite it. All 32 bits are inverted, so the
    // word always differs from the source: 0x0000000F becomes 0xFFFFFFF0.
    if (bCorrupt)
        pdwTarget[nCorrupt] = ~pdwTarget[nCorrupt];
    return ZV_OK;
}

// Gives the text when no recorded failure matches the status. It returns null for an unknown
// status, and the caller then builds a text with the number. A new status code needs a case here,
// or it is reported as unknown.
static const char *GenericText(int nError)
{
    switch (nError)
    {
    case ZV_OK:
        return "No error";
    case ZV_NO_BOARD:
        return "No board answers at this slot or address";
    case ZV_BAD_HANDLE:
        return "Invalid board handle";
    case ZV_NULL_POINTER:
        return "A required pointer argument is null";
    case ZV_BAD_SPACE:
        return "Unknown address space";
    case ZV_BAD_WIDTH:
        return "Unsupported data width";
    case ZV_BAD_OFFSET:
        return "Offset outside the address space";
    case ZV_UNALIGNED:
        return "Unaligned access";
    case ZV_BAD_COUNT:
        return "Invalid word count";
    case ZV_FILE_ERROR:
        return "Cannot open or read the configuration file";
    case ZV_BAD_TARGET:
        return "Unknown load target";
    case ZV_NO_LOAD:
        return "No configuration load was started";
    case ZV_BAD_EVENT:
        return "Unknown event";
    case ZV_TIMEOUT:
        return "No event within the time-out";
    case ZV_BAD_DIRECTION:
        return "Unknown DMA direction";
    case ZV_BAD_SIZE:
        return "Invalid buffer size";
    case ZV_NO_MEMORY:
        return "The host cannot back the board memory";
    case ZV_NOT_SUPPORTED:
        return "The board model does not support this function";
    case ZV_BAD_ARGUMENT:
        return "Invalid argument value";
    case ZV_NO_RESOURCES:
        return "Out of resources: the host refused memory or a thread";
    default:
        return nullptr;
    }
}

/* Truncated to nSize bytes, the NUL included. */
static void CopyText(char *szTarget, int nSize, const std::string &sText)
{
    // Needs nSize of at least 1, which both callers check, because nSize - 1 is converted to an
    // unsigned type. With nSize 5 the text "Zorvan" becomes "Zorv" and the NUL; with nSize 1 only
    // the NUL is written.
    size_t nCopy = sText.size() < (size_t)nSize - 1 ? sText.size() : (size_t)nSize - 1;
    memcpy(szTarget, sText.data(), nCopy);
    szTarget[nCopy] = '\0';
}

/* The single-word calls go through the board's own window: space 2 is
   served whatever the design's mode. */
static int ReadWord(FUNCTION nFunction, int nSpace, int nHandle, int nOffset, uint32_t *pdwData,
                    int nSize, short *pnStatus)
{
    return Guarded(nFunction, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TraceInt(call.line, "nOffset", nOffset);
                       TracePointer(call.line, "pdwData", pdwData, nullptr);
                       TraceInt(call.line, "nSize", nSize);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       // The word is read into a local variable, so the caller's word changes only
                       // when the call succeeds.
                       uint32_t dwData = 0;
                       // A null pdwData is passed on as null, so that Access reports it in its
                       // usual order, after the handle and the width. The count is fixed at 1 and
                       // the caller's nSize is checked as the width.
                       short nStatus = Access(nHandle, nSpace, nOffset, pdwData ? &dwData : nullptr,
                                              "pdwData", nSize, 1, false, true);
                       if (nStatus == ZV_OK)
                       {
                           *pdwData = dwData;
                           // The trace shows the value as signed, in the same way as TraceWordIn
                           // shows written words.
                           TraceOutInt(call.line, "*pdwData", (int32_t)dwData);
                       }
                       return call.Finish(pnStatus, nStatus);
                   });
}

static int WriteWord(FUNCTION nFunction, int nSpace, int nHandle, int nOffset,
                     const uint32_t *pdwData, int nSize, short *pnStatus)
{
    return Guarded(nFunction, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TraceInt(call.line, "nOffset", nOffset);
                       TraceWordIn(call.line, "pdwData", pdwData);
                       TraceInt(call.line, "nSize", nSize);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       // Casting const away does no harm here: with bWrite true, Access only reads
                       // from the pointer.
                       short nStatus =
                           Access(nHandle, nSpace, nOffset, const_cast<uint32_t *>(pdwData),
                                  "pdwData", nSize, 1, true, true);
                       return call.Finish(pnStatus, nStatus);
                   });
}

// Unlike the single-word calls, this passes bWindow as false, so space 2 answers only in
// MODE_PROGRAMMED. Data goes straight between the caller's buffer and the board without a local
// copy, and the trace shows the buffer only as "<buffer>".
static int BlockAccess(FUNCTION nFunction, int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                       int nWidth, int nCount, bool bWrite, short *pnStatus)
{
    return Guarded(nFunction, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TraceInt(call.line, "nSpace", nSpace);
                       TraceInt(call.line, "nOffset", nOffset);
                       TracePointer(call.line, "padwData", padwData, "<buffer>");
                       TraceInt(call.line, "nWidth", nWidth);
                       TraceInt(call.line, "nCount", nCount);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       short nStatus = Access(nHandle, nSpace, nOffset, padwData, "padwData",
                                              nWidth, nCount, bWrite, false);
                       return call.Finish(pnStatus, nStatus);
                   });
}

} // namespace zsim

using namespace zsim;

// Puts the process back to the state before its first call, so that one test does not affect the
// next. No other thread may be inside a driver call: block and DMA copies use board memory without
// st.mtx, and the boards are freed here.
void SimResetForTests()
{
    // Comes first, before the lock is taken and before the boards go away, so that the event
    // thread is no longer running when they are freed.
    StopEventThread();
    SimState &st = State();
    std::lock_guard<std::mutex> lk(st.mtx);
    FreeAllBoards(st);
    // Call numbers start again at 1, so the failure rules of the next test count from its own
    // first call.
    for (uint64_t &qwCalls : st.aqwCalls)
        qwCalls = 0;
    st.qwAnyCalls = 0;
    st.bHaveOpened = false;
    CloseChassisStore(&st.store);
    {
        // Nested inside st.mtx, the same order in which Fail is reached from the board functions.
        // Clearing bHaveFailure is enough to make ZorvanGetErrorString ignore the old status.
        std::lock_guard<std::mutex> lkError(st.mtxError);
        st.bHaveFailure = false;
        st.szFailureText[0] = '\0';
    }
    // The old trace is closed before the controls are read again, because OpenTrace would
    // overwrite the open file handle.
    CloseTrace(st);
    // Reads the controls at once rather than at the next call, so a test must set its new controls
    // before it calls the reset.
    ReadControls(st);
}

uint64_t SimMappedBytesForTests()
{
    SimState &st = State();
    std::lock_guard<std::mutex> lk(st.mtx);
    return st.qwMappedBytes;
}

bool SimEventThreadRunningForTests()
{
    SimState &st = State();
    std::lock_guard<std::mutex> lk(st.mtx);
    // Tells whether a thread object is still waiting to be joined. A thread that has finished but
    // was not joined counts as running.
    return st.thrEvents.joinable();
}

/* C linkage comes from the declarations in Zorvan.h. */
ZORVAN_API int ZORVAN_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus)
{
    return Guarded(FN_INITIALIZE, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nSlot", nSlot);
                       TracePointer(call.line, "pnHandle", pnHandle, nullptr);
                       SimState &st = State();
                       if (call.EndsEarly(pnStatus))
                       {
                           if (pnStatus)
                           {
                               // EndsEarly has already stored the injected status in *pnStatus, so
                               // an attempt that failed by injection is noted like a real one. A
                               // call without a status pointer is not noted.
                               std::lock_guard<std::mutex> lk(st.mtx);
                               NoteOpen(st, nSlot, *pnStatus);
                           }
                           return 0;
                       }
                       short nHandle = 0, nStatus;
                       {
                           // Opening and noting the result happen under one lock, so the notes of
                           // two threads opening boards follow the order in which the boards were
                           // opened.
                           std::lock_guard<std::mutex> lk(st.mtx);
                           // The pointer is checked before OpenBoard, so no board is opened whose
                           // handle could not be returned.
                           nStatus = pnHandle
                                         ? OpenBoard(st, nSlot, &nHandle)
                                         : Fail(ZV_NULL_POINTER, "Null handle pointer pnHandle");
                           NoteOpen(st, nSlot, nStatus);
                       }
                       // On failure the caller's handle variable keeps its old value.
                       if (nStatus == ZV_OK)
                       {
                           *pnHandle = nHandle;
                           TraceOutInt(call.line, "*pnHandle", nHandle);
                       }
                       return call.Finish(pnStatus, nStatus);
                   });
}

ZORVAN_API int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName, int nMode,
                                      short *pnStatus)
{
    return Guarded(FN_LOAD, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TraceInt(call.line, "nTarget", nTarget);
                       TraceText(call.line, "szFileName", szFileName);
                       TraceInt(call.line, "nMode", nMode);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       SimState &st = State();
                       short nStatus;
                       {
                           // Handle and arguments are checked before the file is touched, so a bad
                           // handle is reported even if the file is missing too.
                           std::lock_guard<std::mutex> lk(st.mtx);
                           nStatus = FindBoard(st, nHandle)
                                         ? CheckLoadArguments(nTarget, szFileName, nMode)
                                         : ZV_BAD_HANDLE;
                       }
                       /* A slow disk or a large file holds up no other call. */
                       if (nStatus == ZV_OK)
                           nStatus = ReadConfiguration(szFileName);
                       if (nStatus == ZV_OK)
                       {
                           // The lock was released while the file was read, so a board pointer
                           // from the first check could be out of date. The handle is looked up
                           // again, and ZV_BAD_HANDLE is returned if the board has gone.
                           std::lock_guard<std::mutex> lk(st.mtx);
                           Board *pBoard = FindBoard(st, nHandle);
                           if (pBoard)
                               StartLoad(st, *pBoard, nTarget, szFileName);
                           else
                               nStatus = ZV_BAD_HANDLE;
                       }
                       return call.Finish(pnStatus, nStatus);
                   });
}

ZORVAN_API int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
{
    return Guarded(FN_LOAD_STATUS, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TracePointer(call.line, "pnPercent", pnPercent, nullptr);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       SimState &st = State();
                       short nStatus, nPercent = 0;
                       // Kept apart from nStatus, because a failing status does not always mean
                       // that there is no percentage to return.
                       bool bAnswered = false;
                       {
                           std::lock_guard<std::mutex> lk(st.mtx);
                           Board *pBoard = FindBoard(st, nHandle);
                           if (!pBoard)
                               nStatus = ZV_BAD_HANDLE;
                           else if (!pnPercent)
                               nStatus = Fail(ZV_NULL_POINTER, "Null percentage pointer pnPercent");
                           else
                           {
                               nStatus = QueryLoad(st, *pBoard, &nPercent);
                               // Read under the same lock as the query, so the status, the
                               // percentage and this flag describe the same moment. If no load was
                               // started, *pnPercent is left alone.
                               bAnswered = pBoard->load.bStarted;
                           }
                       }
                       /* A scripted failing query still reports its percentage. */
                       if (bAnswered)
                       {
                           *pnPercent = nPercent;
                           TraceOutInt(call.line, "*pnPercent", nPercent);
                       }
                       return call.Finish(pnStatus, nStatus);
                   });
}

ZORVAN_API int ZORVAN_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData,
                                              int nSize, short *pnStatus)
{
    return ReadWord(FN_READ_REGISTER, SPACE_REGISTERS, nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                                            short *pnStatus)
{
    return ReadWord(FN_READ_MEMORY, SPACE_MEMORY, nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanWriteRegister(int nHandle, int nOffset, const uint32_t *pdwData,
                                               int nSize, short *pnStatus)
{
    return WriteWord(FN_WRITE_REGISTER, SPACE_REGISTERS, nHandle, nOffset, pdwData, nSize,
                     pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData,
                                             int nSize, short *pnStatus)
{
    return WriteWord(FN_WRITE_MEMORY, SPACE_MEMORY, nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset,
                                       const uint32_t *padwData, int nWidth, int nCount,
                                       short *pnStatus)
{
    // The const is removed only to share BlockAccess with ZorvanRead. The true passed for bWrite
    // makes Access treat the buffer as a source.
    return BlockAccess(FN_WRITE, nHandle, nSpace, nOffset, const_cast<uint32_t *>(padwData), nWidth,
                       nCount, true, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanRead(int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                                      int nWidth, int nCount, short *pnStatus)
{
    return BlockAccess(FN_READ, nHandle, nSpace, nOffset, padwData, nWidth, nCount, false,
                       pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanDmaTransfer(int nHandle, int nDirection, uint32_t *padwData,
                                             int nWidth, int nCount, int nReserved1, int nReserved2,
                                             short *pnStatus)
{
    return Guarded(FN_DMA_TRANSFER, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TraceInt(call.line, "nDirection", nDirection);
                       TracePointer(call.line, "padwData", padwData, "<buffer>");
                       TraceInt(call.line, "nWidth", nWidth);
                       TraceInt(call.line, "nCount", nCount);
                       // The reserved values are traced but not checked or passed to DmaTransfer,
                       // so any value is accepted and has no effect.
                       TraceInt(call.line, "nReserved1", nReserved1);
                       TraceInt(call.line, "nReserved2", nReserved2);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       return call.Finish(
                           pnStatus, DmaTransfer(nHandle, nDirection, padwData, nWidth, nCount));
                   });
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus)
{
    return Guarded(FN_GET_BOARD_TYPE, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TracePointer(call.line, "pnBoardType", pnBoardType, nullptr);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       SimState &st = State();
                       short nStatus, nType = 0;
                       {
                           std::lock_guard<std::mutex> lk(st.mtx);
                           Board *pBoard = FindBoard(st, nHandle);
                           if (!pBoard)
                               nStatus = ZV_BAD_HANDLE;
                           else if (!pnBoardType)
                               nStatus =
                                   Fail(ZV_NULL_POINTER, "Null board type pointer pnBoardType");
                           else
                           {
                               // Taken under st.mtx into a local variable; the caller's variable
                               // is written after the lock is released, and only on success.
                               nType = ReportedType(st, *pBoard);
                               nStatus = ZV_OK;
                           }
                       }
                       if (nStatus == ZV_OK)
                       {
                           *pnBoardType = nType;
                           TraceOutInt(call.line, "*pnBoardType", nType);
                       }
                       return call.Finish(pnStatus, nStatus);
                   });
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                 short *pnStatus)
{
    return Guarded(FN_GET_BOARD_SUMMARY, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TracePointer(call.line, "szSummary", szSummary, "<buffer>");
                       TraceInt(call.line, "nSize", nSize);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       SimState &st = State();
                       short nStatus;
                       // Declared outside the locked block, because the text is built under the
                       // lock but copied to the caller's buffer after it.
                       std::string sSummary;
                       {
                           std::lock_guard<std::mutex> lk(st.mtx);
                           Board *pBoard = FindBoard(st, nHandle);
                           if (!pBoard)
                               nStatus = ZV_BAD_HANDLE;
                           else if (!szSummary)
                               nStatus = Fail(ZV_NULL_POINTER, "Null summary buffer szSummary");
                           else if (nSize <= 0)
                               nStatus = Fail(
                                   ZV_BAD_SIZE,
                                   FormatText("Summary buffer size %d is not positive", nSize));
                           else
                           {
                               // The board state and the text are produced under the same lock, so
                               // the summary cannot mix values from before and after another call.
                               sSummary = Summary(st, *pBoard, CurrentBoardState(st, *pBoard));
                               nStatus = ZV_OK;
                           }
                       }
                       if (nStatus == ZV_OK)
                       {
                           // A buffer that is too small is not an error: the text is cut and the
                           // status is still ZV_OK. The size was checked above, as CopyText
                           // requires.
                           CopyText(szSummary, nSize, sSummary);
                           // Traces the caller's buffer rather than sSummary, so the line shows
                           // the text as the caller got it, cut if need be.
                           TraceOutText(call.line, "szSummary", szSummary);
                       }
                       return call.Finish(pnStatus, nStatus);
                   });
}

/* Its own failures are not recorded, so that asking again still gives the
   text of the failure the caller is reporting. */
ZORVAN_API int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                short *pnStatus)
{
    return Guarded(FN_GET_ERROR_STRING, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nError", nError);
                       TracePointer(call.line, "szError", szError, "<buffer>");
                       TraceInt(call.line, "nSize", nSize);
                       // EndsEarly is used here only for its null pointer branch, which writes the
                       // trace line. Its injection branch would call Fail and replace the recorded
                       // failure.
                       if (!pnStatus)
                       {
                           call.EndsEarly(pnStatus);
                           return 0;
                       }
                       // Finishes directly, without Fail, so an injected status leaves the
                       // recorded failure in place. The caller's buffer is not written.
                       if (call.bInjected)
                           return call.Finish(pnStatus, call.nInjected);
                       SimState &st = State();
                       bool bOverride;
                       short nOverride;
                       {
                           // The override is copied under st.mtx, and that lock is released before
                           // mtxError is taken further down, so this function never holds both.
                           std::lock_guard<std::mutex> lk(st.mtx);
                           bOverride = st.ctl.bErrorStringStatus;
                           nOverride = st.ctl.nErrorStringStatus;
                       }
                       // Comes before the argument checks, so the scripted status is returned even
                       // for a null buffer or a bad size, and no text is written.
                       if (bOverride)
                           return call.Finish(pnStatus, nOverride);
                       if (!szError)
                           return call.Finish(pnStatus, ZV_NULL_POINTER);
                       if (nSize <= 0)
                           return call.Finish(pnStatus, ZV_BAD_SIZE);
                       std::string sText;
                       {
                           std::lock_guard<std::mutex> lk(st.mtxError);
                           // The recorded text is used only if its status equals the one asked
                           // about. After a failure with ZV_BAD_OFFSET, a query for ZV_BAD_OFFSET
                           // returns the detailed text, while a query for ZV_TIMEOUT gets the
                           // generic one. Reading does not clear it, so the query can be repeated.
                           if (st.bHaveFailure && st.nFailureStatus == nError)
                               sText = st.szFailureText;
                       }
                       if (sText.empty())
                       {
                           const char *szGeneric = GenericText(nError);
                           sText = szGeneric ? szGeneric
                                             : FormatText("Unknown driver status %d", nError);
                       }
                       CopyText(szError, nSize, sText);
                       TraceOutText(call.line, "szError", szError);
                       return call.Finish(pnStatus, ZV_OK);
                   });
}

ZORVAN_API int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                          ZORVAN_EVENT_CALLBACK pfnCallback, int nParam,
                                          short *pnStatus)
{
    return Guarded(
        FN_SET_EVENT, pnStatus,
        [&](Call &call)
        {
            TraceInt(call.line, "nHandle", nHandle);
            TraceInt(call.line, "nEvent", nEvent);
            TraceInt(call.line, "nEnable", nEnable);
            TracePointer(call.line, "pfnCallback", (const void *)pfnCallback, "<function>");
            TraceInt(call.line, "nParam", nParam);
            if (call.EndsEarly(pnStatus))
                return 0;
            SimState &st = State();
            short nStatus = ZV_OK;
            {
                // A unique_lock, because DisableEvent is given the lock itself along with the
                // state, which a lock_guard could not offer.
                std::unique_lock<std::mutex> lk(st.mtx);
                Board *pBoard = FindBoard(st, nHandle);
                // A chain in which each branch leaves its result in nStatus. The branch with the
                // empty body is the bad event: its condition has already stored the status, and
                // the empty body keeps the later branches from running. A successful disable keeps
                // the ZV_OK that CheckEvent returned.
                if (!pBoard)
                    nStatus = ZV_BAD_HANDLE;
                else if ((nStatus = CheckEvent(nEvent)) != ZV_OK)
                {
                }
                else if (nEnable == 1)
                    nStatus = EnableEvent(st, *pBoard, pfnCallback, nParam);
                else if (nEnable == 0)
                    DisableEvent(lk, st, *pBoard);
                else
                    nStatus = Fail(ZV_BAD_ARGUMENT,
                                   FormatText("Invalid enable value %d (1 on, 0 off)", nEnable));
            }
            return call.Finish(pnStatus, nStatus);
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout, short *pnStatus)
{
    return Guarded(FN_WAIT_ON_EVENT, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TraceInt(call.line, "nEvent", nEvent);
                       TraceInt(call.line, "nTimeout", nTimeout);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       SimState &st = State();
                       short nStatus;
                       {
                           // The wait works on this lock, so it must be a unique_lock. Finish is
                           // called after the block, when the lock is gone, so the trace line of a
                           // long wait is written at its end.
                           std::unique_lock<std::mutex> lk(st.mtx);
                           Board *pBoard = FindBoard(st, nHandle);
                           // Handle and event are checked before the time-out, and a negative
                           // time-out is refused rather than taken as an endless wait. Zero is
                           // passed on to WaitForEvent as it is.
                           if (!pBoard)
                               nStatus = ZV_BAD_HANDLE;
                           else if ((nStatus = CheckEvent(nEvent)) != ZV_OK)
                           {
                           }
                           else if (nTimeout < 0)
                               nStatus =
                                   Fail(ZV_BAD_ARGUMENT,
                                        FormatText("Negative event time-out %d ms", nTimeout));
                           else
                               nStatus = WaitForEvent(lk, st, *pBoard, nTimeout);
                       }
                       return call.Finish(pnStatus, nStatus);
                   });
}

ZORVAN_API int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
{
    return Guarded(FN_DISCARD_EVENTS, pnStatus,
                   [&](Call &call)
                   {
                       TraceInt(call.line, "nHandle", nHandle);
                       TraceInt(call.line, "nEvent", nEvent);
                       if (call.EndsEarly(pnStatus))
                           return 0;
                       SimState &st = State();
                       short nStatus;
                       {
                           std::lock_guard<std::mutex> lk(st.mtx);
                           Board *pBoard = FindBoard(st, nHandle);
                           // With a valid event, the condition stores ZV_OK and the pending count
                           // is cleared under the lock. With a bad one, the same condition stores
                           // the error and the count stays as it was.
                           if (!pBoard)
                               nStatus = ZV_BAD_HANDLE;
                           else if ((nStatus = CheckEvent(nEvent)) == ZV_OK)
                               pBoard->nPending = 0;
                       }
                       return call.Finish(pnStatus, nStatus);
                   });
}

ZORVAN_API int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue, short *pnStatus)
{
    return Guarded(
        FN_SET_BYPASS, pnStatus,
        [&](Call &call)
        {
            TraceInt(call.line, "nHandle", nHandle);
            TraceInt(call.line, "nValue", nValue);
            if (call.EndsEarly(pnStatus))
                return 0;
            SimState &st = State();
            short nStatus = ZV_OK;
            {
                std::lock_guard<std::mutex> lk(st.mtx);
                Board *pBoard = FindBoard(st, nHandle);
                // The model check comes before the range check, so a board without the bypass
                // answers ZV_NOT_SUPPORTED for every value. The range check must precede the cast
                // to uint8_t below, which would turn 256 into 0.
                if (!pBoard)
                    nStatus = ZV_BAD_HANDLE;
                else if (!g_aModels[pBoard->nModel].bBypass)
                    nStatus = Fail(ZV_NOT_SUPPORTED, FormatText("%s has no I/O bank bypass",
                                                                Describe(*pBoard).c_str()));
                else if (nValue < 0 || nValue > 255)
                    nStatus =
                        Fail(ZV_BAD_ARGUMENT,
                             FormatText("I/O bank bypass value %d is outside 0 to 255", nValue));
                else
                    KeepBypass(st, *pBoard, (uint8_t)nValue);
            }
            return call.Finish(pnStatus, nStatus);
        });
}
