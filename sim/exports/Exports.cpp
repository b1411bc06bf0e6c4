/*
 * Exports.cpp - the 17 exported driver functions of the simulated board.
 *
 * Each is its trace arguments and a body on the board, run through Enter:
 * the settings read once, the test controls applied around the device's
 * work, the status pointer required, every argument validated before
 * anything is touched, and no exception let out. What the host refuses
 * (memory, a thread) becomes a status.
 */
#include <string.h>

#include <new>
#include <system_error>

#include "ChassisState.h"
#include "Entry.h"
#include "GenericText.h"
#include "TestControls.h"
#include "Trace.h"

namespace zsim
{

void ReadSettings(SimState &st)
{
    // The controls are read before DiesBeforeRename is asked about them. The flag is set last: if
    // a step throws, it stays false and the next driver call reads the settings again.
    ReadChassisSettings(&st.chassis);
    ReadTestControls();
    SetLibraryStoreDiesBeforeRename(DiesBeforeRename());
    st.bSettingsRead = true;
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
// Exists for its destructor alone, which runs with the library's other statics at process end.
static ShutdownAtExit g_shutdownAtExit;

/* What the host refused, or what the library did not expect, ends the
   call with a status and a text; nothing is allocated on the way. */
static int Unexpected(FUNCTION nFunction, short *pnStatus, const char *szWhat,
                      const char *szReason) noexcept
{
    // A fixed buffer on the stack, because the heap may be what failed; snprintf cuts a longer
    // text to 255 characters and the NUL.
    char szText[256];
    snprintf(szText, sizeof szText, "%s in %s: %s", szWhat, g_aszFunctions[nFunction], szReason);
    /* The error-text query keeps the failure that the caller asks about. */
    if (nFunction != FN_GET_ERROR_STRING)
        Fail(ZV_NO_RESOURCES, szText);
    // Without a status pointer the result is 0, the same as Enter gives for a null pnStatus.
    if (!pnStatus)
        return 0;
    *pnStatus = ZV_NO_RESOURCES;
    // The TraceLine went away with the try block, so the trace gets the function's name and the
    // status without the arguments.
    WriteTraceUnbuilt(g_aszFunctions[nFunction], ZV_NO_RESOURCES);
    return ZV_NO_RESOURCES;
}

/* A rule's failure: the call does nothing. The error-text query keeps
   the failure that the caller asks about. */
static short Injected(FUNCTION nFunction, short nStatus)
{
    // Only the record of the failure depends on the function; the rule's status goes back to the
    // caller in both cases.
    if (nFunction != FN_GET_ERROR_STRING)
        Fail(nStatus, FormatText("%s: failure injected by ZORVAN_SIM_FAIL (status %d)",
                                 g_aszFunctions[nFunction], nStatus));
    return nStatus;
}

/* The entry every exported function shares. The trace's arguments are
   those of ZorvanTrace.h. nSubject, the first
   argument, is the slot of ZorvanInitialize, the status whose text
   ZorvanGetErrorString gives, and the handle of the others, whose board
   is found before the body runs. The body gets the state lock held and
   may release it; it returns the status. */
template <typename TraceArgs, typename Body>
static int Enter(FUNCTION nFunction, int nSubject, short *pnStatus, TraceArgs traceArgs,
                 Body body) noexcept
{
    // The call takes st.mtx twice: briefly for the settings, the trace switch and the failure
    // rule, then for the body. The arguments are traced between the two, so that formatting them
    // holds up no other call.
    try
    {
        SimState &st = State();
        TraceLine line;
        bool bInjected;
        short nStatus = ZV_OK;
        {
            std::lock_guard<std::mutex> lk(st.mtx);
            if (!st.bSettingsRead)
                ReadSettings(st);
            // The trace switch is read once per call, so a change during the call cannot leave a
            // line with arguments but no result.
            line.bOn = TraceOn();
            // The rules are asked once per call, before pnStatus is looked at, so a call with a
            // null pnStatus is put to them as well.
            bInjected = InjectedFailure(nFunction, &nStatus);
        }
        traceArgs(line);
        const char *szName = g_aszFunctions[nFunction];
        // Without a place for the status the body never runs: no board is looked up, nothing is
        // opened or changed, and the result is 0.
        if (!pnStatus)
        {
            WriteTrace(szName, line, "pnStatus=NULL");
            return 0;
        }
        {
            std::unique_lock<std::mutex> lk(st.mtx);
            Board *pBoard = nullptr;
            // The order decides which failure wins. An injected one comes before the handle's
            // check, so a rule also answers a call with an unknown handle. The two functions whose
            // nSubject is no handle run their body with a null pBoard, which it must not use.
            if (bInjected)
                nStatus = Injected(nFunction, nStatus);
            else if (nFunction == FN_INITIALIZE || nFunction == FN_GET_ERROR_STRING)
                nStatus = body(line, lk, pBoard);
            else if ((pBoard = FindBoard(st, nSubject)) != nullptr)
                nStatus = body(line, lk, pBoard);
            else
                nStatus = ZV_BAD_HANDLE;
            // NoteOpen hears of each outcome of the body or of a rule, failures included. It needs
            // st.mtx, which a body is free to have released, so the lock is taken again if
            // necessary.
            if (nFunction == FN_INITIALIZE)
            {
                if (!lk.owns_lock())
                    lk.lock();
                NoteOpen(st, nSubject, nStatus);
            }
        }
        *pnStatus = nStatus;
        // By now st.mtx is free, so writing the trace line delays no other call.
        if (line.bOn)
            WriteTrace(szName, line, FormatText("nStatus=%d", nStatus).c_str());
        return nStatus;
    }
    catch (const std::bad_alloc &)
    {
        // bad_alloc and system_error derive from std::exception, so their handlers must stand
        // before the general one, or its wording would be used for them. Unwinding has released
        // st.mtx before Unexpected runs.
        return Unexpected(nFunction, pnStatus, "Out of resources", "the host has no memory left");
    }
    catch (const std::system_error &e)
    {
        // A std::thread that cannot be started, for instance, arrives here; e.what() carries the
        // host's reason.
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

typedef std::unique_lock<std::mutex> Lock;

static short CheckEvent(int nEvent)
{
    if (nEvent != 1)
        return Fail(ZV_BAD_EVENT, FormatText("Unknown event %d (only event 1 exists)", nEvent));
    return ZV_OK;
}

/* Truncated to nSize bytes, the NUL included. */
static void CopyText(char *szTarget, int nSize, const std::string &sText)
{
    // nSize must be at least 1: with 0 the unsigned subtraction would wrap and lift the limit.
    // Both callers refuse such sizes first. With nSize 8, a text of 10 bytes gives 7 bytes and the
    // NUL at index 7.
    size_t nCopy = sText.size() < (size_t)nSize - 1 ? sText.size() : (size_t)nSize - 1;
    memcpy(szTarget, sText.data(), nCopy);
    szTarget[nCopy] = '\0';
}

/* The single-word calls go through the board's own window: space 2 is
   served whatever the design's mode. */
static int ReadWord(FUNCTION nFunction, int nSpace, int nHandle, int nOffset, uint32_t *pdwData,
                    int nSize, short *pnStatus)
{
    // Shared by the register and memory reads. nFunction selects the trace name and the failure
    // rule, nSpace the place that is read.
    return Enter(
        nFunction, nHandle, pnStatus,
        [&](TraceLine &line) { TraceWordReadArgs(line, nHandle, nOffset, pdwData, nSize); },
        [&](TraceLine &line, Lock &lk, Board *pBoard)
        {
            uint32_t dwData = 0;
            // The word is read into a local, so the caller's variable changes only on ZV_OK. A
            // null pdwData is passed on as null, with its name, so that AccessSpace can refuse it
            // in its own order of checks.
            short nStatus =
                AccessSpace(lk, State(), *pBoard, nSpace, nOffset, pdwData ? &dwData : nullptr,
                            "pdwData", nSize, 1, false, true);
            if (nStatus == ZV_OK)
            {
                *pdwData = dwData;
                // The cast makes the trace signed: 0xFFFFFFFF appears as -1.
                TraceOutInt(line, "*pdwData", (int32_t)dwData);
            }
            return nStatus;
        });
}

static int WriteWord(FUNCTION nFunction, int nSpace, int nHandle, int nOffset,
                     const uint32_t *pdwData, int nSize, short *pnStatus)
{
    return Enter(
        nFunction, nHandle, pnStatus,
        [&](TraceLine &line) { TraceWordWriteArgs(line, nHandle, nOffset, pdwData, nSize); },
        [&](TraceLine &, Lock &lk, Board *pBoard)
        {
            // One AccessSpace serves both directions through a pointer that is not const. The
            // const is therefore cast away here, and the first true says that the data goes to the
            // board.
            return AccessSpace(lk, State(), *pBoard, nSpace, nOffset,
                               const_cast<uint32_t *>(pdwData), "pdwData", nSize, 1, true, true);
        });
}

static int BlockAccess(FUNCTION nFunction, int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                       int nWidth, int nCount, bool bWrite, short *pnStatus)
{
    return Enter(
        nFunction, nHandle, pnStatus,
        [&](TraceLine &line)
        { TraceBlockArgs(line, nHandle, nSpace, nOffset, padwData, nWidth, nCount); },
        [&](TraceLine &, Lock &lk, Board *pBoard)
        {
            // The block calls check nothing here; AccessSpace gives the status for space, offset,
            // pointer, width and count. The last argument is false, unlike in the single-word
            // calls, so the design's mode counts.
            return AccessSpace(lk, State(), *pBoard, nSpace, nOffset, padwData, "padwData", nWidth,
                               nCount, bWrite, false);
        });
}

} // namespace zsim

using namespace zsim;

/* C linkage comes from the declarations in Zorvan.h. */
ZORVAN_API int ZORVAN_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus)
{
    return Enter(
        FN_INITIALIZE, nSlot, pnStatus,
        [&](TraceLine &line) { TraceInitializeArgs(line, nSlot, pnHandle); },
        [&](TraceLine &line, Lock &, Board *)
        {
            short nHandle = 0;
            // Checked before OpenBoard, so that no board is opened whose handle could not be
            // handed back.
            if (!pnHandle)
                return Fail(ZV_NULL_POINTER, "Null handle pointer pnHandle");
            short nStatus = OpenBoard(State(), nSlot, &nHandle);
            // On a failure *pnHandle keeps the caller's value.
            if (nStatus == ZV_OK)
            {
                *pnHandle = nHandle;
                TraceOutInt(line, "*pnHandle", nHandle);
            }
            return nStatus;
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName, int nMode,
                                      short *pnStatus)
{
    return Enter(
        FN_LOAD, nHandle, pnStatus,
        [&](TraceLine &line) { TraceLoadArgs(line, nHandle, nTarget, szFileName, nMode); },
        [&](TraceLine &, Lock &lk, Board *)
        {
            // The checks that need no file come first, still under the lock, so a bad argument is
            // refused without touching the disk.
            short nStatus = CheckLoadArguments(nTarget, szFileName, nMode);
            if (nStatus != ZV_OK)
                return nStatus;
            /* A slow disk or a large file holds up no other call. */
            lk.unlock();
            // When a test control stands in for the read, the file is not opened and nStatus stays
            // ZV_OK. Otherwise ReadConfiguration decides.
            if (!StandInLoadRead(szFileName))
                nStatus = ReadConfiguration(szFileName);
            // Returns with the lock released, which Enter allows. StartLoad has not run, so a file
            // that cannot be used leaves an earlier load as it was.
            if (nStatus != ZV_OK)
                return nStatus;
            lk.lock();
            SimState &st = State();
            // The board is looked up again, because other calls could run while the lock was free
            // and an earlier pointer might no longer hold. That is why this body leaves its Board
            // parameter unnamed.
            Board *pBoard = FindBoard(st, nHandle);
            if (!pBoard)
                return ZV_BAD_HANDLE;
            // This only starts the load; ZorvanLoadStatus reports its progress. The script is told
            // afterwards, when the board's load is already set up.
            StartLoad(st, *pBoard, nTarget, szFileName);
            ScriptedLoadStarted(*pBoard);
            return ZV_OK;
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
{
    return Enter(
        FN_LOAD_STATUS, nHandle, pnStatus,
        [&](TraceLine &line) { TraceLoadStatusArgs(line, nHandle, pnPercent); },
        [&](TraceLine &line, Lock &, Board *pBoard)
        {
            if (!pnPercent)
                return Fail(ZV_NULL_POINTER, "Null percentage pointer pnPercent");
            SimState &st = State();
            short nPercent = 0, nStatus;
            // A script, if one applies, gives both percentage and status; otherwise QueryLoad
            // does. One of the two must set nStatus, which has no initial value.
            if (!ScriptedLoadQuery(st, *pBoard, &nPercent, &nStatus))
                nStatus = QueryLoad(st, *pBoard, &nPercent);
            /* A scripted failing query still reports its percentage. */
            if (pBoard->load.bStarted)
            {
                *pnPercent = nPercent;
                TraceOutInt(line, "*pnPercent", nPercent);
            }
            return nStatus;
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
    // BlockAccess takes one pointer type for both directions; the true after nCount marks this one
    // as a write.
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
    /* A modelled link times a transfer from the call's start. */
    Clock::time_point tStart = Clock::now();
    // The clock was read before Enter, so time spent waiting for st.mtx counts towards the
    // modelled duration too.
    return Enter(
        FN_DMA_TRANSFER, nHandle, pnStatus,
        [&](TraceLine &line) {
            TraceDmaArgs(line, nHandle, nDirection, padwData, nWidth, nCount, nReserved1,
                         nReserved2);
        },
        [&](TraceLine &, Lock &lk, Board *pBoard)
        {
            SimState &st = State();
            // Copied while the lock is surely held: DmaTransfer receives lk and may release it,
            // and a test's reset can read the settings anew meanwhile.
            DmaLink link = st.chassis.dmaLink;
            DmaMoved moved;
            short nStatus = DmaTransfer(lk, *pBoard, nDirection, padwData, nWidth, nCount, &moved);
            // Corruption needs words that really moved, and comes before the wait, so the data is
            // final when the call returns.
            if (nStatus == ZV_OK && moved.nWords > 0)
                CorruptTransfer(st, moved);
            // Only a transfer that was served is timed. The count is in 32-bit words, hence the
            // factor: 1024 words are 4096 bytes.
            if (nStatus == ZV_OK && moved.bServed)
                WaitForDmaLink(link, tStart, moved.nWords * 4);
            return nStatus;
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus)
{
    return Enter(
        FN_GET_BOARD_TYPE, nHandle, pnStatus,
        [&](TraceLine &line) { TraceBoardTypeArgs(line, nHandle, pnBoardType); },
        [&](TraceLine &line, Lock &, Board *pBoard)
        {
            // Refused before ReportedType is asked. ZorvanGetBoardSummary uses the same function,
            // so both calls name the same type.
            if (!pnBoardType)
                return Fail(ZV_NULL_POINTER, "Null board type pointer pnBoardType");
            *pnBoardType = ReportedType(*pBoard);
            TraceOutInt(line, "*pnBoardType", *pnBoardType);
            return ZV_OK;
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                 short *pnStatus)
{
    return Enter(
        FN_GET_BOARD_SUMMARY, nHandle, pnStatus,
        [&](TraceLine &line) { TraceSummaryArgs(line, nHandle, szSummary, nSize); },
        [&](TraceLine &line, Lock &lk, Board *pBoard)
        {
            if (!szSummary)
                return Fail(ZV_NULL_POINTER, "Null summary buffer szSummary");
            if (nSize <= 0)
                return Fail(ZV_BAD_SIZE,
                            FormatText("Summary buffer size %d is not positive", nSize));
            SimState &st = State();
            // The text is built under the lock, which KeptBoardState requires, and is then a copy
            // of its own. Writing to the caller's buffer can therefore wait until the lock is
            // free.
            std::string sSummary =
                Summary(*pBoard, KeptBoardState(st, *pBoard), ReportedType(*pBoard), nSize);
            lk.unlock();
            CopyText(szSummary, nSize, sSummary);
            TraceOutText(line, "szSummary", szSummary);
            return ZV_OK;
        });
}

/* Its own failures are not recorded, so that asking again still gives the
   text of the failure the caller is reporting. */
ZORVAN_API int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                short *pnStatus)
{
    return Enter(
        FN_GET_ERROR_STRING, nError, pnStatus,
        [&](TraceLine &line) { TraceErrorStringArgs(line, nError, szError, nSize); },
        [&](TraceLine &line, Lock &lk, Board *)
        {
            SimState &st = State();
            short nOverride;
            // A test control can make the query itself fail; szError is then left untouched.
            if (ErrorStringOverride(&nOverride))
                return nOverride;
            // Released before mtxError is taken, so the two mutexes are never held together by
            // this body.
            lk.unlock();
            // These refusals return the bare status instead of going through Fail, which would
            // replace the very failure being asked about.
            if (!szError)
                return ZV_NULL_POINTER;
            if (nSize <= 0)
                return ZV_BAD_SIZE;
            std::string sText;
            {
                // Another thread's failure may replace the recorded text at any moment, so it is
                // copied under its mutex. It is used only when its status is the one asked for; a
                // query for a different status gets the generic text.
                std::lock_guard<std::mutex> lkError(st.mtxError);
                if (st.bHaveFailure && st.nFailureStatus == nError)
                    sText = st.szFailureText;
            }
            // Also covers a recorded failure whose text is empty. A status without a generic text
            // still gets an answer, such as Unknown driver status 12345.
            if (sText.empty())
            {
                const char *szGeneric = GenericText(nError);
                sText = szGeneric ? szGeneric : FormatText("Unknown driver status %d", nError);
            }
            CopyText(szError, nSize, sText);
            TraceOutText(line, "szError", szError);
            return ZV_OK;
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                          ZORVAN_EVENT_CALLBACK pfnCallback, int nParam,
                                          short *pnStatus)
{
    return Enter(
        FN_SET_EVENT, nHandle, pnStatus,
        [&](TraceLine &line)
        { TraceSetEventArgs(line, nHandle, nEvent, nEnable, (const void *)pfnCallback, nParam); },
        [&](TraceLine &, Lock &lk, Board *pBoard)
        {
            SimState &st = State();
            short nStatus = CheckEvent(nEvent);
            if (nStatus != ZV_OK)
                return nStatus;
            // The event number is checked before nEnable, so a call with both wrong reports
            // ZV_BAD_EVENT. The callback goes through DeliveredCallback first, and the board gets
            // what that returns.
            if (nEnable == 1)
                return EnableEvent(st, *pBoard, DeliveredCallback(pfnCallback), nParam);
            // Values other than 0 and 1 are refused rather than read as on, so 2 changes nothing.
            if (nEnable != 0)
                return Fail(ZV_BAD_ARGUMENT,
                            FormatText("Invalid enable value %d (1 on, 0 off)", nEnable));
            // DisableEvent receives lk and may release it, so pBoard must not be relied on
            // afterwards; nothing here uses it again.
            DisableEvent(lk, st, *pBoard);
            return ZV_OK;
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout, short *pnStatus)
{
    return Enter(
        FN_WAIT_ON_EVENT, nHandle, pnStatus,
        [&](TraceLine &line) { TraceWaitArgs(line, nHandle, nEvent, nTimeout); },
        [&](TraceLine &, Lock &lk, Board *pBoard)
        {
            short nStatus = CheckEvent(nEvent);
            if (nStatus != ZV_OK)
                return nStatus;
            // A time-out of 0 is valid and goes on to the wait; only negative values are refused.
            if (nTimeout < 0)
                return Fail(ZV_BAD_ARGUMENT, FormatText("Negative event time-out %d ms", nTimeout));
            // When a test control answers the wait, nStatus is already its result and the board's
            // events are not consulted.
            if (UndeliveredWait(lk, State(), nTimeout, &nStatus))
                return nStatus;
            // lk goes along because a wait that kept st.mtx would hold up every other driver call
            // until it ended.
            return WaitForEvent(lk, State(), *pBoard, nTimeout, WaitsEndAtOnce());
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
{
    return Enter(
        FN_DISCARD_EVENTS, nHandle, pnStatus,
        [&](TraceLine &line) { TraceDiscardArgs(line, nHandle, nEvent); },
        [&](TraceLine &, Lock &, Board *pBoard)
        {
            short nStatus = CheckEvent(nEvent);
            // Clears the count of pending events and nothing else: whether the event is enabled,
            // and its callback, stay as they are.
            if (nStatus == ZV_OK)
                pBoard->nPending = 0;
            return nStatus;
        });
}

ZORVAN_API int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue, short *pnStatus)
{
    return Enter(
        FN_SET_BYPASS, nHandle, pnStatus,
        [&](TraceLine &line) { TraceBypassArgs(line, nHandle, nValue); },
        [&](TraceLine &, Lock &, Board *pBoard)
        {
            // Support is checked before the value, so a board without the bypass answers
            // ZV_NOT_SUPPORTED even for 300.
            if (!g_aModels[pBoard->nModel].bBypass)
                return Fail(ZV_NOT_SUPPORTED,
                            FormatText("%s has no I/O bank bypass", Describe(*pBoard).c_str()));
            // The range is what makes the cast to uint8_t below exact; without it 256 would be
            // kept as 0.
            if (nValue < 0 || nValue > 255)
                return Fail(ZV_BAD_ARGUMENT,
                            FormatText("I/O bank bypass value %d is outside 0 to 255", nValue));
            // The value goes into the board's kept state, not just this process: in a kept chassis
            // folder a later run finds it again.
            KeepBypass(State(), *pBoard, (uint8_t)nValue);
            return ZV_OK;
        });
}
