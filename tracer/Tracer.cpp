/*
 * Tracer.cpp - the tracing library: a ZORVAN library of the 17 functions
 * that hands each call unchanged to the maker's library and writes one
 * trace line for it, the line the simulated board writes for the same
 * call (ZorvanTrace.h) followed by a suffix of its own:
 *   Name(arg=value, ...) -> out=value, ..., nStatus=S [at 0.001234 s, 15 us]
 * the time since the tracing library started, when the call returned,
 * and how long the maker's library took. Out-arguments are read after a
 * call that succeeded, never written. The event callback goes through a
 * callback of the library's own that writes a line
 *   Callback(nArg1=1, nArg2=0, nArg3=0) -> thread=4711 [at 0.251000 s]
 * and then calls the program's callback and returns its result.
 *
 * Variables: ZORVAN_TRACE_LIBRARY, the maker's library by its path;
 * ZORVAN_TRACE_FILE, the trace file (appended to, created for its owner
 * alone; "-" for standard error; unset: ZORVAN-trace.txt in the current
 * folder). When the maker's library or one of its functions is missing,
 * the trace says so first and each such call answers TRACER_STATUS with
 * a text that says what is missing; the process never ends here.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "Escape.h"
#include "TracerPlatform.h"
#include "Zorvan.h"
#include "ZorvanTrace.h"

using namespace ztrace;
using namespace ztracer;

namespace
{

/* The tracing library's own status: the maker's library or the function
   is missing. Its text comes from ZorvanGetErrorString. */
const short TRACER_STATUS = -32100;

const char TRACE_PREFIX[] = "ZORVAN tracing library: ";
const char TEXT_PREFIX[] = "Tracing library: ";

typedef std::chrono::steady_clock Clock;

struct Tracer
{
    Clock::time_point tStart;
    std::string sLibrary;
    /* Why the library could not be loaded; empty when it was. */
    std::string sNoLibrary;
    void *apfn[FN_COUNT] = {};
    /* The function whose call the tracing library answered last, for the
       text of TRACER_STATUS; -1 while none. */
    std::atomic<int> nLastMissing{-1};
    /* The program's callback, called from the tracing library's own. */
    std::atomic<ZORVAN_EVENT_CALLBACK> pfnProgram{nullptr};

    std::atomic<bool> bOn{false};
    std::mutex mtxOutput; /* a leaf lock: held only while writing */
    Output output = NO_OUTPUT;
    std::string sOutput;
};

const char *Variable(const char *szName)
{
    const char *szValue = getenv(szName);
    return szValue && *szValue ? szValue : nullptr;
}

/* One line to the trace; where the output takes nothing, one warning and
   the run goes on untraced. */
void Emit(Tracer &t, const std::string &sLine)
{
    std::lock_guard<std::mutex> lk(t.mtxOutput);
    if (t.output == NO_OUTPUT)
        return;
    std::string sReason;
    if (WriteOutput(t.output, sLine + "\n", &sReason))
        return;
    Warn(TRACE_PREFIX + std::string("cannot write to the trace file \"") + t.sOutput +
         "\": " + sReason + "; the run goes on untraced");
    CloseOutput(t.output);
    t.output = NO_OUTPUT;
    t.bOn = false;
}

/* One of the trace's own lines, for a person to read: a path or a reason
   in it is shown escaped, on its one line (Escape.h). */
void Note(Tracer &t, const std::string &sText)
{
    Emit(t, "# " + EscapedText(TRACE_PREFIX + sText, ESCAPE_LINE));
}

/* What a call of nFunction answered with TRACER_STATUS lacks; short
   enough for the program's 128-byte error text where the path is. */
std::string Missing(const Tracer &t, int nFunction)
{
    if (!t.sNoLibrary.empty())
        return TEXT_PREFIX + std::string("cannot load") +
               (t.sLibrary.empty() ? "" : " \"" + t.sLibrary + "\"") + ": " + t.sNoLibrary;
    return TEXT_PREFIX + std::string("\"") + t.sLibrary + "\" has no " + g_aszFunctions[nFunction];
}

void Start(Tracer &t)
{
    t.tStart = Clock::now();
    const char *szOutput = Variable("ZORVAN_TRACE_FILE");
    t.sOutput = szOutput ? szOutput : "ZORVAN-trace.txt";
    std::string sReason;
    t.output = OpenOutput(t.sOutput.c_str(), &sReason);
    if (t.output == NO_OUTPUT)
        Warn(TRACE_PREFIX + std::string("cannot open the trace file \"") + t.sOutput +
             "\" for appending: " + sReason + "; the run goes on untraced");
    t.bOn = t.output != NO_OUTPUT;

    void *pLibrary = LoadMakerLibrary(Variable("ZORVAN_TRACE_LIBRARY"),
                                      (const void *)&ZorvanInitialize, &t.sLibrary, &sReason);
    char szStatus[64];
    snprintf(szStatus, sizeof szStatus, "; its calls answer status %d", TRACER_STATUS);
    if (!pLibrary)
    {
        t.sNoLibrary = sReason;
        Note(t, Missing(t, 0).substr(sizeof TEXT_PREFIX - 1) + "; every call answers status " +
                    std::to_string(TRACER_STATUS));
        return;
    }
    Note(t, "calls go to \"" + t.sLibrary + "\"");
    for (int n = 0; n < FN_COUNT; n++)
    {
        t.apfn[n] = FindMakerFunction(pLibrary, g_aszFunctions[n]);
        if (!t.apfn[n])
            Note(t,
                 "the maker's library " + Missing(t, n).substr(sizeof TEXT_PREFIX - 1) + szStatus);
    }
}

/* Never destroyed: the maker's threads may call back while static objects
   are being torn down at exit. Null when not even this could be had. */
Tracer *Get() noexcept
{
    try
    {
        static Tracer *pTracer = []
        {
            Tracer *p = new Tracer;
            Start(*p);
            return p;
        }();
        return pTracer;
    }
    catch (...)
    {
        return nullptr;
    }
}

double Seconds(const Tracer &t, Clock::time_point tWhen)
{
    return std::chrono::duration<double>(tWhen - t.tStart).count();
}

int Answer(Tracer *pt, int nFunction, short *pnStatus)
{
    if (pt)
        pt->nLastMissing = nFunction;
    if (pnStatus)
        *pnStatus = TRACER_STATUS;
    return TRACER_STATUS;
}

/* The path of every call. traceArgs adds the inputs to the line, before
   the call; call makes the call with the maker's function (null only
   where bOwnAnswer says that the tracing library answers it); traceOuts
   adds the out-arguments of a call that succeeded. Nothing here throws
   into the caller. */
template <typename Fn, typename TraceArgs, typename Call, typename TraceOuts>
int Pass(FUNCTION nFunction, short *pnStatus, TraceArgs traceArgs, Call call, TraceOuts traceOuts,
         bool bOwnAnswer = false) noexcept
{
    Tracer *pt = Get();
    TraceLine line;
    line.bOn = pt && pt->bOn;
    try
    {
        traceArgs(line);
    }
    catch (...)
    {
        line.bOn = false;
    }
    Fn pfn = pt ? (Fn)pt->apfn[nFunction] : nullptr;
    bool bAnswered = bOwnAnswer || !pfn;
    Clock::time_point tCall = Clock::now();
    int nResult = pfn || bOwnAnswer ? call(pfn) : Answer(pt, nFunction, pnStatus);
    Clock::time_point tReturn = Clock::now();
    if (!line.bOn)
        return nResult;
    try
    {
        std::string sEnd = "pnStatus=NULL";
        if (pnStatus)
        {
            short nStatus = *pnStatus;
            if (nStatus == 0)
                traceOuts(line);
            sEnd = "nStatus=" + std::to_string(nStatus);
        }
        char szSuffix[96];
        if (bAnswered)
            snprintf(szSuffix, sizeof szSuffix, " [at %.6f s, answered by the tracing library]",
                     Seconds(*pt, tReturn));
        else
            snprintf(
                szSuffix, sizeof szSuffix, " [at %.6f s, %lld us]", Seconds(*pt, tReturn),
                (long long)std::chrono::duration_cast<std::chrono::microseconds>(tReturn - tCall)
                    .count());
        Emit(*pt, FormatTraceLine(g_aszFunctions[nFunction], line, sEnd.c_str()) + szSuffix);
    }
    catch (...)
    {
        /* Only memory can be missing here: the line is dropped. */
    }
    return nResult;
}

/* Out-arguments: a text is read no further than its buffer. */
void TraceOutShort(TraceLine &line, const char *szName, const short *pn)
{
    if (pn)
        TraceOutInt(line, szName, *pn);
}

void TraceOutWord(TraceLine &line, const char *szName, const uint32_t *pdw)
{
    if (pdw)
        TraceOutInt(line, szName, (int32_t)*pdw);
}

void TraceOutBuffer(TraceLine &line, const char *szName, const char *sz, int nSize)
{
    if (sz && nSize > 0)
        TraceOutText(line, szName, sz, (size_t)nSize);
}

void NoOuts(TraceLine &)
{
}

int ZORVAN_CALL TracerCallback(int nArg1, int nArg2, int nArg3)
{
    Tracer *pt = Get();
    if (!pt)
        return 0;
    if (pt->bOn)
    {
        try
        {
            TraceLine line;
            line.bOn = true;
            TraceInt(line, "nArg1", nArg1);
            TraceInt(line, "nArg2", nArg2);
            TraceInt(line, "nArg3", nArg3);
            char szSuffix[96];
            snprintf(szSuffix, sizeof szSuffix, "thread=%lu [at %.6f s]", CurrentThread(),
                     Seconds(*pt, Clock::now()));
            Emit(*pt, FormatTraceLine("Callback", line, szSuffix));
        }
        catch (...)
        {
        }
    }
    ZORVAN_EVENT_CALLBACK pfnProgram = pt->pfnProgram;
    return pfnProgram ? pfnProgram(nArg1, nArg2, nArg3) : 0;
}

/* The text of TRACER_STATUS, truncated to nSize bytes with its NUL. */
int AnswerErrorString(Tracer *pt, int nError, char *szError, int nSize, short *pnStatus)
{
    if (!pnStatus)
        return 0;
    if (!szError || nSize <= 0)
        return *pnStatus = TRACER_STATUS;
    std::string sText;
    try
    {
        int nMissing = pt ? pt->nLastMissing.load() : -1;
        if (!pt)
            sText = TEXT_PREFIX + std::string("cannot start: out of memory");
        else if (nError == TRACER_STATUS)
            sText = Missing(*pt, nMissing < 0 ? FN_GET_ERROR_STRING : nMissing);
        else
            sText = "Driver status " + std::to_string(nError) + ": no text, as " +
                    Missing(*pt, FN_GET_ERROR_STRING).substr(sizeof TEXT_PREFIX - 1);
    }
    catch (...)
    {
        sText = "Tracing library: out of memory";
    }
    size_t nCopy = sText.size() < (size_t)nSize - 1 ? sText.size() : (size_t)nSize - 1;
    memcpy(szError, sText.data(), nCopy);
    szError[nCopy] = '\0';
    return *pnStatus = 0;
}

} // namespace

/* C linkage comes from the declarations in Zorvan.h. */
ZORVAN_API int ZORVAN_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus)
{
    typedef decltype(&ZorvanInitialize) Fn;
    return Pass<Fn>(
        FN_INITIALIZE, pnStatus,
        [&](TraceLine &line) { TraceInitializeArgs(line, nSlot, pnHandle); },
        [&](Fn pfn) { return pfn(nSlot, pnHandle, pnStatus); },
        [&](TraceLine &line) { TraceOutShort(line, "*pnHandle", pnHandle); });
}

ZORVAN_API int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName, int nMode,
                                      short *pnStatus)
{
    typedef decltype(&ZorvanLoad) Fn;
    return Pass<Fn>(
        FN_LOAD, pnStatus,
        [&](TraceLine &line) { TraceLoadArgs(line, nHandle, nTarget, szFileName, nMode); },
        [&](Fn pfn) { return pfn(nHandle, nTarget, szFileName, nMode, pnStatus); }, NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
{
    typedef decltype(&ZorvanLoadStatus) Fn;
    return Pass<Fn>(
        FN_LOAD_STATUS, pnStatus,
        [&](TraceLine &line) { TraceLoadStatusArgs(line, nHandle, pnPercent); },
        [&](Fn pfn) { return pfn(nHandle, pnPercent, pnStatus); },
        [&](TraceLine &line) { TraceOutShort(line, "*pnPercent", pnPercent); });
}

typedef decltype(&ZorvanReadRegister) ReadWordFn;
static_assert(std::is_same<decltype(&ZorvanReadMemory), ReadWordFn>::value,
              "the two word reads pass on through one function");
static int ReadWord(FUNCTION nFunction, int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                    short *pnStatus)
{
    return Pass<ReadWordFn>(
        nFunction, pnStatus,
        [&](TraceLine &line) { TraceWordReadArgs(line, nHandle, nOffset, pdwData, nSize); },
        [&](ReadWordFn pfn) { return pfn(nHandle, nOffset, pdwData, nSize, pnStatus); },
        [&](TraceLine &line) { TraceOutWord(line, "*pdwData", pdwData); });
}

ZORVAN_API int ZORVAN_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData,
                                              int nSize, short *pnStatus)
{
    return ReadWord(FN_READ_REGISTER, nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                                            short *pnStatus)
{
    return ReadWord(FN_READ_MEMORY, nHandle, nOffset, pdwData, nSize, pnStatus);
}

typedef decltype(&ZorvanWriteRegister) WriteWordFn;
static_assert(std::is_same<decltype(&ZorvanWriteMemory), WriteWordFn>::value,
              "the two word writes pass on through one function");
static int WriteWord(FUNCTION nFunction, int nHandle, int nOffset, const uint32_t *pdwData,
                     int nSize, short *pnStatus)
{
    return Pass<WriteWordFn>(
        nFunction, pnStatus,
        [&](TraceLine &line) { TraceWordWriteArgs(line, nHandle, nOffset, pdwData, nSize); },
        [&](WriteWordFn pfn) { return pfn(nHandle, nOffset, pdwData, nSize, pnStatus); }, NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanWriteRegister(int nHandle, int nOffset, const uint32_t *pdwData,
                                               int nSize, short *pnStatus)
{
    return WriteWord(FN_WRITE_REGISTER, nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData,
                                             int nSize, short *pnStatus)
{
    return WriteWord(FN_WRITE_MEMORY, nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset,
                                       const uint32_t *padwData, int nWidth, int nCount,
                                       short *pnStatus)
{
    typedef decltype(&ZorvanWrite) Fn;
    return Pass<Fn>(
        FN_WRITE, pnStatus,
        [&](TraceLine &line)
        { TraceBlockArgs(line, nHandle, nSpace, nOffset, padwData, nWidth, nCount); },
        [&](Fn pfn) { return pfn(nHandle, nSpace, nOffset, padwData, nWidth, nCount, pnStatus); },
        NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanRead(int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                                      int nWidth, int nCount, short *pnStatus)
{
    typedef decltype(&ZorvanRead) Fn;
    return Pass<Fn>(
        FN_READ, pnStatus,
        [&](TraceLine &line)
        { TraceBlockArgs(line, nHandle, nSpace, nOffset, padwData, nWidth, nCount); },
        [&](Fn pfn) { return pfn(nHandle, nSpace, nOffset, padwData, nWidth, nCount, pnStatus); },
        NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanDmaTransfer(int nHandle, int nDirection, uint32_t *padwData,
                                             int nWidth, int nCount, int nReserved1, int nReserved2,
                                             short *pnStatus)
{
    typedef decltype(&ZorvanDmaTransfer) Fn;
    return Pass<Fn>(
        FN_DMA_TRANSFER, pnStatus,
        [&](TraceLine &line) {
            TraceDmaArgs(line, nHandle, nDirection, padwData, nWidth, nCount, nReserved1,
                         nReserved2);
        },
        [&](Fn pfn) {
            return pfn(nHandle, nDirection, padwData, nWidth, nCount, nReserved1, nReserved2,
                       pnStatus);
        },
        NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus)
{
    typedef decltype(&ZorvanGetBoardType) Fn;
    return Pass<Fn>(
        FN_GET_BOARD_TYPE, pnStatus,
        [&](TraceLine &line) { TraceBoardTypeArgs(line, nHandle, pnBoardType); },
        [&](Fn pfn) { return pfn(nHandle, pnBoardType, pnStatus); },
        [&](TraceLine &line) { TraceOutShort(line, "*pnBoardType", pnBoardType); });
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                 short *pnStatus)
{
    typedef decltype(&ZorvanGetBoardSummary) Fn;
    return Pass<Fn>(
        FN_GET_BOARD_SUMMARY, pnStatus,
        [&](TraceLine &line) { TraceSummaryArgs(line, nHandle, szSummary, nSize); },
        [&](Fn pfn) { return pfn(nHandle, szSummary, nSize, pnStatus); },
        [&](TraceLine &line) { TraceOutBuffer(line, "szSummary", szSummary, nSize); });
}

/* The tracing library answers for its own status once it has answered a
   call with it, and for every status when the maker's function is
   missing. */
ZORVAN_API int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                short *pnStatus)
{
    typedef decltype(&ZorvanGetErrorString) Fn;
    Tracer *pt = Get();
    bool bOwn =
        !pt || !pt->apfn[FN_GET_ERROR_STRING] || (nError == TRACER_STATUS && pt->nLastMissing >= 0);
    return Pass<Fn>(
        FN_GET_ERROR_STRING, pnStatus,
        [&](TraceLine &line) { TraceErrorStringArgs(line, nError, szError, nSize); },
        [&](Fn pfn)
        {
            if (bOwn)
                return AnswerErrorString(pt, nError, szError, nSize, pnStatus);
            return pfn(nError, szError, nSize, pnStatus);
        },
        [&](TraceLine &line) { TraceOutBuffer(line, "szError", szError, nSize); }, bOwn);
}

ZORVAN_API int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                          ZORVAN_EVENT_CALLBACK pfnCallback, int nParam,
                                          short *pnStatus)
{
    typedef decltype(&ZorvanSetEvent) Fn;
    return Pass<Fn>(
        FN_SET_EVENT, pnStatus,
        [&](TraceLine &line)
        { TraceSetEventArgs(line, nHandle, nEvent, nEnable, (const void *)pfnCallback, nParam); },
        [&](Fn pfn)
        {
            /* A null callback passes as it is; any other is called from
               the tracing library's own. */
            if (pfnCallback)
                Get()->pfnProgram = pfnCallback;
            return pfn(nHandle, nEvent, nEnable, pfnCallback ? TracerCallback : nullptr, nParam,
                       pnStatus);
        },
        NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout, short *pnStatus)
{
    typedef decltype(&ZorvanWaitOnEvent) Fn;
    return Pass<Fn>(
        FN_WAIT_ON_EVENT, pnStatus,
        [&](TraceLine &line) { TraceWaitArgs(line, nHandle, nEvent, nTimeout); },
        [&](Fn pfn) { return pfn(nHandle, nEvent, nTimeout, pnStatus); }, NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
{
    typedef decltype(&ZorvanDiscardEvents) Fn;
    return Pass<Fn>(
        FN_DISCARD_EVENTS, pnStatus,
        [&](TraceLine &line) { TraceDiscardArgs(line, nHandle, nEvent); },
        [&](Fn pfn) { return pfn(nHandle, nEvent, pnStatus); }, NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue, short *pnStatus)
{
    typedef decltype(&ZorvanSetExpansionBoardBypass) Fn;
    return Pass<Fn>(
        FN_SET_BYPASS, pnStatus, [&](TraceLine &line) { TraceBypassArgs(line, nHandle, nValue); },
        [&](Fn pfn) { return pfn(nHandle, nValue, pnStatus); }, NoOuts);
}
