/*
 * Tracer.cpp - the tracing library: a ZORVAN library of the 17 functions
 * that hands each call unchanged to the maker's library and writes one
 * trace line for it, the line the simulated board writes for the same
 * call (ZorvanTrace.h) followed by a suffix of its own:
 *   Name(arg=value, ...) -> out=value, ..., nStatus=S [at 0.001234 s, 15 us]
 * the time since the tracing library started, when the call returned,
 * and how long the maker's library took. Out-arguments are read after a
 * call that succeeded, never written. A call that the maker's library
 * makes to its own functions, which the loader may bind here, passes on
 * untraced: the trace holds the program's calls alone. Each enabling of
 * an event hands the maker's library a callback of the library's own for
 * that handle and event, which writes a line
 *   Callback(nArg1=1, nArg2=0, nArg3=0) -> thread=4711 [at 0.251000 s]
 * and then calls the program's callback registered there and returns its
 * result.
 *
 * Variables: ZORVAN_TRACE_LIBRARY, the maker's library by its path;
 * ZORVAN_TRACE_FILE, the trace file (TraceFile.h: appended to, created for
 * its owner alone, never through a link or into another user's file; "-"
 * for standard error; unset: ZORVAN-trace.txt in the current folder).
 * When the maker's library or one of its functions is missing, or a call
 * cannot be passed on, the trace says so first and each such call answers
 * TRACER_STATUS with a text that says what is missing and fits the
 * program's buffer; the process never ends here.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "Escape.h"
#include "TraceFile.h"
#include "TracerPlatform.h"
#include "Zorvan.h"
#include "ZorvanTrace.h"

using namespace ztrace;
using namespace ztracer;
using namespace zhost;

/* Where the exported function that uses it was called from. */
#if defined(_MSC_VER)
#include <intrin.h>
#define CALLER() _ReturnAddress()
#else
#define CALLER() __builtin_return_address(0)
#endif

/* The mark of a tracing library (TracerPlatform.h). */
extern "C" ZORVAN_API const char ZorvanTracingLibraryMark[] = "ZORVAN tracing library";

namespace
{

/* The tracing library's own status: the maker's library or the function
   is missing, or the call cannot be passed on. Its text comes from
   ZorvanGetErrorString. */
const short TRACER_STATUS = -32100;

const char TRACE_PREFIX[] = "ZORVAN tracing library: ";
const char TEXT_PREFIX[] = "Tracing library: ";
/* The program shows a driver's text in 128 bytes, its NUL among them. */
const size_t TEXT_BYTES = 127;

/* The callbacks of the tracing library's own that the maker's library is
   handed, one for each (handle, event) that the program enabled with a
   callback: CALLBACK_SLOTS of them. */
const int CALLBACK_SLOTS = 32;

typedef std::chrono::steady_clock Clock;

struct CallbackSlot
{
    int nHandle = 0;
    int nEvent = 0;
    /* The program's callback registered there last; kept after the event
       is disabled, for a callback that the maker's library makes late. */
    std::atomic<ZORVAN_EVENT_CALLBACK> pfnProgram{nullptr};
};

struct Tracer
{
    Clock::time_point tStart;
    std::string sLibrary;
    /* Why the library could not be loaded; empty when it was. */
    Pieces noLibrary;
    void *apfn[FN_COUNT] = {};
    /* The maker's library's code: a call from there is its own. */
    std::vector<CodeRange> aMakerCode;
    /* Set once, at the first ZorvanInitialize, when the maker's library
       has the other calling convention: every call is answered here. */
    Pieces wrongConvention;
    std::atomic<bool> bWrongConvention{false};

    /* What the call that the tracing library answered last lacked, for
       the text of TRACER_STATUS. */
    std::mutex mtxAnswer; /* a leaf lock */
    Pieces lastAnswer;
    bool bAnswered = false;

    std::mutex mtxSlots; /* a leaf lock: taken by the enabling calls */
    int nSlots = 0;
    CallbackSlot aSlots[CALLBACK_SLOTS];

    std::atomic<bool> bOn{false};
    std::mutex mtxOutput; /* a leaf lock: held only while writing */
    TraceFile output = NO_TRACE_FILE;
    std::string sOutput;
};

const char *Variable(const char *szName)
{
    const char *szValue = getenv(szName);
    return szValue && *szValue ? szValue : nullptr;
}

/* The text whole, its paths in quotes: for the trace. */
std::string Whole(const Pieces &text)
{
    std::string s;
    for (size_t n = 0; n < text.size(); n++)
        s += n % 2 ? "\"" + text[n] + "\"" : text[n];
    return s;
}

/* "Tracing library: " and the text in TEXT_BYTES, shown as texts from
   outside are (Escape.h): what is missing or wrong comes first, and the
   paths give way in their middle, each to the same largest share that
   fits. */
std::string Fitted(const Pieces &text)
{
    Pieces shown;
    size_t nFixed = sizeof TEXT_PREFIX - 1, nLongest = 0;
    for (size_t n = 0; n < text.size(); n++)
    {
        shown.push_back(EscapedText(text[n], ESCAPE_LINE | ESCAPE_PART));
        if (n % 2)
        {
            nFixed += 2;
            nLongest = std::max(nLongest, shown[n].size());
        }
        else
            nFixed += shown[n].size();
    }
    size_t nBudget = TEXT_BYTES > nFixed ? TEXT_BYTES - nFixed : 0, nShare = nLongest;
    for (; nShare > 3; nShare--)
    {
        size_t nUsed = 0;
        for (size_t n = 1; n < shown.size(); n += 2)
            nUsed += std::min(shown[n].size(), nShare);
        if (nUsed <= nBudget)
            break;
    }
    std::string sText = TEXT_PREFIX;
    for (size_t n = 0; n < text.size(); n++)
        sText += n % 2 ? "\"" + EscapedText(text[n], ESCAPE_LINE | ESCAPE_PART, nShare) + "\""
                       : shown[n];
    /* Only fixed words too long for the buffer give way, in the middle. */
    return EscapedText(sText, ESCAPE_LINE | ESCAPE_PART, TEXT_BYTES);
}

/* One line to the trace; where the output takes nothing, one warning and
   the run goes on untraced. */
void Emit(Tracer &t, const std::string &sLine)
{
    std::lock_guard<std::mutex> lk(t.mtxOutput);
    if (t.output == NO_TRACE_FILE)
        return;
    std::string sReason, sText = sLine + "\n";
    if (WriteTraceFile(t.output, sText.data(), sText.size(), &sReason))
        return;
    Warn(TRACE_PREFIX + std::string("cannot write to the trace file \"") + t.sOutput +
         "\": " + sReason + "; the run goes on untraced");
    CloseTraceFile(t.output);
    t.output = NO_TRACE_FILE;
    t.bOn = false;
}

/* One of the trace's own lines, for a person to read: a path or a reason
   in it is shown escaped, on its one line (Escape.h). */
void Note(Tracer &t, const std::string &sText)
{
    Emit(t, "# " + EscapedText(TRACE_PREFIX + sText, ESCAPE_LINE));
}

/* Why a call of nFunction is not passed on. */
Pieces NotPassed(const Tracer &t, int nFunction)
{
    if (t.bWrongConvention)
        return t.wrongConvention;
    if (!t.noLibrary.empty())
        return t.noLibrary;
    return {std::string("no ") + g_aszFunctions[nFunction] + " in ", t.sLibrary, ""};
}

void Start(Tracer &t)
{
    t.tStart = Clock::now();
    const char *szOutput = Variable("ZORVAN_TRACE_FILE");
    t.sOutput = szOutput ? szOutput : "ZORVAN-trace.txt";
    std::string sReason;
    t.output = OpenTraceFile(t.sOutput.c_str(), "ZORVAN tracing library", &sReason);
    if (t.output == NO_TRACE_FILE)
        Warn(TRACE_PREFIX + std::string("cannot open the trace file \"") + t.sOutput +
             "\" for appending: " + sReason + "; the run goes on untraced");
    t.bOn = t.output != NO_TRACE_FILE;

    void *pLibrary = LoadMakerLibrary(Variable("ZORVAN_TRACE_LIBRARY"), &t.sLibrary, &t.noLibrary);
    const std::string sStatus = std::to_string(TRACER_STATUS);
    if (!pLibrary)
    {
        Note(t, Whole(t.noLibrary) + "; every call answers status " + sStatus);
        return;
    }
    Note(t, "calls go to \"" + t.sLibrary + "\"");
    for (int n = 0; n < FN_COUNT; n++)
    {
        t.apfn[n] = FindMakerFunction(pLibrary, g_aszFunctions[n]);
        if (!t.apfn[n])
            Note(t, Whole(NotPassed(t, n)) + "; its calls answer status " + sStatus);
        else if (!std::any_of(t.aMakerCode.begin(), t.aMakerCode.end(),
                              [&](const CodeRange &code) {
                                  return (uintptr_t)t.apfn[n] - code.uBegin <
                                         code.uEnd - code.uBegin;
                              }))
            AddLibraryCode(t.apfn[n], &t.aMakerCode);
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

/* A call that the maker's library makes to one of its own functions,
   which the loader may bind to the tracing library first: the program
   never made it. */
bool FromMaker(const Tracer *pt, const void *pCaller)
{
    if (!pt)
        return false;
    for (const CodeRange &code : pt->aMakerCode)
        if ((uintptr_t)pCaller - code.uBegin < code.uEnd - code.uBegin)
            return true;
    return false;
}

double Seconds(const Tracer &t, Clock::time_point tWhen)
{
    return std::chrono::duration<double>(tWhen - t.tStart).count();
}

/* The tracing library's own answer, and what the call lacked for the
   text of TRACER_STATUS. */
int Answer(Tracer *pt, const Pieces &why, short *pnStatus)
{
    if (pt)
    {
        try
        {
            std::lock_guard<std::mutex> lk(pt->mtxAnswer);
            pt->lastAnswer = why;
            pt->bAnswered = true;
        }
        catch (...)
        {
        }
    }
    if (pnStatus)
        *pnStatus = TRACER_STATUS;
    return TRACER_STATUS;
}

int AnswerNotPassed(Tracer *pt, int nFunction, short *pnStatus)
{
    try
    {
        return Answer(pt, pt ? NotPassed(*pt, nFunction) : Pieces{"cannot start: out of memory"},
                      pnStatus);
    }
    catch (...)
    {
        return Answer(pt, Pieces(), pnStatus);
    }
}

/* The path of every call. pCaller is where the call came from; a call of
   the maker's library's own passes on untraced. traceArgs adds the inputs
   to the line, before the call; call makes the call with the maker's
   function (null only where bOwnAnswer says that the tracing library
   answers it); traceOuts adds the out-arguments of a call that
   succeeded. Nothing here throws into the caller. */
template <typename Fn, typename TraceArgs, typename Call, typename TraceOuts>
int Pass(FUNCTION nFunction, const void *pCaller, short *pnStatus, TraceArgs traceArgs, Call call,
         TraceOuts traceOuts, bool bOwnAnswer = false) noexcept
{
    Tracer *pt = Get();
    Fn pfn = pt && !pt->bWrongConvention ? (Fn)pt->apfn[nFunction] : nullptr;
    if (FromMaker(pt, pCaller))
        return pfn || bOwnAnswer ? call(pfn) : AnswerNotPassed(pt, nFunction, pnStatus);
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
    bool bAnswered = bOwnAnswer || !pfn;
    Clock::time_point tCall = Clock::now();
    int nResult = pfn || bOwnAnswer ? call(pfn) : AnswerNotPassed(pt, nFunction, pnStatus);
    Clock::time_point tReturn = Clock::now();
    if (!line.bOn)
        return nResult;
    bAnswered = bAnswered || pt->bWrongConvention;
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

/* The callback that the maker's library was handed for slot nSlot: one
   line, then the program's callback registered there, with the
   arguments as the maker's library gave them. */
int SlotCallback(int nSlot, int nArg1, int nArg2, int nArg3)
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
    ZORVAN_EVENT_CALLBACK pfnProgram = pt->aSlots[nSlot].pfnProgram;
    return pfnProgram ? pfnProgram(nArg1, nArg2, nArg3) : 0;
}

template <int N> int ZORVAN_CALL TableCallback(int nArg1, int nArg2, int nArg3)
{
    return SlotCallback(N, nArg1, nArg2, nArg3);
}

template <int... N>
constexpr std::array<ZORVAN_EVENT_CALLBACK, sizeof...(N)> TableOf(std::integer_sequence<int, N...>)
{
    return {{TableCallback<N>...}};
}

/* One function of the tracing library's own per slot: which board and
   event a callback is for is told by the function called, never by its
   arguments, whose meaning is the maker's library's. */
constexpr std::array<ZORVAN_EVENT_CALLBACK, CALLBACK_SLOTS> g_apfnSlots =
    TableOf(std::make_integer_sequence<int, CALLBACK_SLOTS>());

/* The slot of (nHandle, nEvent), taken when it has none and one is left,
   now calling pfnProgram; -1 when the table is full. */
int TakeSlot(Tracer &t, int nHandle, int nEvent, ZORVAN_EVENT_CALLBACK pfnProgram)
{
    std::lock_guard<std::mutex> lk(t.mtxSlots);
    int nSlot = 0;
    while (nSlot < t.nSlots &&
           (t.aSlots[nSlot].nHandle != nHandle || t.aSlots[nSlot].nEvent != nEvent))
        nSlot++;
    if (nSlot == CALLBACK_SLOTS)
        return -1;
    if (nSlot == t.nSlots)
    {
        t.aSlots[nSlot].nHandle = nHandle;
        t.aSlots[nSlot].nEvent = nEvent;
        t.nSlots++;
    }
    t.aSlots[nSlot].pfnProgram = pfnProgram;
    return nSlot;
}

bool Answered(Tracer &t)
{
    std::lock_guard<std::mutex> lk(t.mtxAnswer);
    return t.bAnswered;
}

/* An enabling past the table's end. */
int NoSlotLeft(Tracer *pt, int nHandle, int nEvent, short *pnStatus)
{
    try
    {
        return Answer(pt,
                      {"no callback left for nHandle=" + std::to_string(nHandle) +
                       ", nEvent=" + std::to_string(nEvent) + ": it has " +
                       std::to_string(CALLBACK_SLOTS) + ", one per (handle, event) enabled"},
                      pnStatus);
    }
    catch (...)
    {
        return Answer(pt, Pieces(), pnStatus);
    }
}

/* The program's first call: where the maker's library may have the
   other calling convention, it is measured here, and on a mismatch this
   call and every later one is answered by the tracing library, the trace
   saying so first. */
int Initialize(InitializeFn pfn, int nSlot, short *pnHandle, short *pnStatus)
{
    Tracer *pt = Get();
    Pieces wrong;
    int nResult = 0;
    try
    {
        nResult = CallMakerInitialize(pfn, nSlot, pnHandle, pnStatus, &wrong);
        if (wrong.empty() || pt->bWrongConvention)
            return nResult;
        pt->wrongConvention = wrong;
        pt->bWrongConvention = true;
        Note(*pt, Whole(wrong) + "; every call answers status " + std::to_string(TRACER_STATUS));
    }
    catch (...)
    {
        if (wrong.empty())
            return nResult;
    }
    return Answer(pt, pt->wrongConvention, pnStatus);
}

/* The text of the tracing library's own statuses, cut to nSize bytes
   with its NUL. */
int AnswerErrorString(Tracer *pt, int nError, char *szError, int nSize, short *pnStatus)
{
    if (!pnStatus)
        return 0;
    if (!szError || nSize <= 0)
        return *pnStatus = TRACER_STATUS;
    std::string sText;
    try
    {
        if (!pt)
            sText = TEXT_PREFIX + std::string("cannot start: out of memory");
        else if (nError == TRACER_STATUS)
        {
            std::lock_guard<std::mutex> lk(pt->mtxAnswer);
            sText = Fitted(pt->bAnswered ? pt->lastAnswer : NotPassed(*pt, FN_GET_ERROR_STRING));
        }
        else
        {
            Pieces text = NotPassed(*pt, FN_GET_ERROR_STRING);
            text[0] = "no text for status " + std::to_string(nError) + ": " + text[0];
            sText = Fitted(text);
        }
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
        FN_INITIALIZE, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceInitializeArgs(line, nSlot, pnHandle); },
        [&](Fn pfn) { return Initialize(pfn, nSlot, pnHandle, pnStatus); },
        [&](TraceLine &line) { TraceOutShort(line, "*pnHandle", pnHandle); });
}

ZORVAN_API int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName, int nMode,
                                      short *pnStatus)
{
    typedef decltype(&ZorvanLoad) Fn;
    return Pass<Fn>(
        FN_LOAD, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceLoadArgs(line, nHandle, nTarget, szFileName, nMode); },
        [&](Fn pfn) { return pfn(nHandle, nTarget, szFileName, nMode, pnStatus); }, NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
{
    typedef decltype(&ZorvanLoadStatus) Fn;
    return Pass<Fn>(
        FN_LOAD_STATUS, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceLoadStatusArgs(line, nHandle, pnPercent); },
        [&](Fn pfn) { return pfn(nHandle, pnPercent, pnStatus); },
        [&](TraceLine &line) { TraceOutShort(line, "*pnPercent", pnPercent); });
}

typedef decltype(&ZorvanReadRegister) ReadWordFn;
static_assert(std::is_same<decltype(&ZorvanReadMemory), ReadWordFn>::value,
              "the two word reads pass on through one function");
static int ReadWord(FUNCTION nFunction, const void *pCaller, int nHandle, int nOffset,
                    uint32_t *pdwData, int nSize, short *pnStatus)
{
    return Pass<ReadWordFn>(
        nFunction, pCaller, pnStatus,
        [&](TraceLine &line) { TraceWordReadArgs(line, nHandle, nOffset, pdwData, nSize); },
        [&](ReadWordFn pfn) { return pfn(nHandle, nOffset, pdwData, nSize, pnStatus); },
        [&](TraceLine &line) { TraceOutWord(line, "*pdwData", pdwData); });
}

ZORVAN_API int ZORVAN_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData,
                                              int nSize, short *pnStatus)
{
    return ReadWord(FN_READ_REGISTER, CALLER(), nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                                            short *pnStatus)
{
    return ReadWord(FN_READ_MEMORY, CALLER(), nHandle, nOffset, pdwData, nSize, pnStatus);
}

typedef decltype(&ZorvanWriteRegister) WriteWordFn;
static_assert(std::is_same<decltype(&ZorvanWriteMemory), WriteWordFn>::value,
              "the two word writes pass on through one function");
static int WriteWord(FUNCTION nFunction, const void *pCaller, int nHandle, int nOffset,
                     const uint32_t *pdwData, int nSize, short *pnStatus)
{
    return Pass<WriteWordFn>(
        nFunction, pCaller, pnStatus,
        [&](TraceLine &line) { TraceWordWriteArgs(line, nHandle, nOffset, pdwData, nSize); },
        [&](WriteWordFn pfn) { return pfn(nHandle, nOffset, pdwData, nSize, pnStatus); }, NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanWriteRegister(int nHandle, int nOffset, const uint32_t *pdwData,
                                               int nSize, short *pnStatus)
{
    return WriteWord(FN_WRITE_REGISTER, CALLER(), nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData,
                                             int nSize, short *pnStatus)
{
    return WriteWord(FN_WRITE_MEMORY, CALLER(), nHandle, nOffset, pdwData, nSize, pnStatus);
}

ZORVAN_API int ZORVAN_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset,
                                       const uint32_t *padwData, int nWidth, int nCount,
                                       short *pnStatus)
{
    typedef decltype(&ZorvanWrite) Fn;
    return Pass<Fn>(
        FN_WRITE, CALLER(), pnStatus,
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
        FN_READ, CALLER(), pnStatus,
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
        FN_DMA_TRANSFER, CALLER(), pnStatus,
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
        FN_GET_BOARD_TYPE, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceBoardTypeArgs(line, nHandle, pnBoardType); },
        [&](Fn pfn) { return pfn(nHandle, pnBoardType, pnStatus); },
        [&](TraceLine &line) { TraceOutShort(line, "*pnBoardType", pnBoardType); });
}

ZORVAN_API int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                 short *pnStatus)
{
    typedef decltype(&ZorvanGetBoardSummary) Fn;
    return Pass<Fn>(
        FN_GET_BOARD_SUMMARY, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceSummaryArgs(line, nHandle, szSummary, nSize); },
        [&](Fn pfn) { return pfn(nHandle, szSummary, nSize, pnStatus); },
        [&](TraceLine &line) { TraceOutBuffer(line, "szSummary", szSummary, nSize); });
}

/* The maker's text for status 0, which says what that library is, put
   after the name of the library that the calls go to, cut at nSize bytes
   with its NUL. */
static void NameLibraryInText(const Tracer &t, char *szError, int nSize)
{
    try
    {
        const char *pcEnd = (const char *)memchr(szError, '\0', (size_t)nSize);
        std::string sText = TEXT_PREFIX + std::string("calls go to \"") + t.sLibrary + "\": " +
                            std::string((const char *)szError, pcEnd ? pcEnd : szError + nSize);
        size_t nCopy = sText.size() < (size_t)nSize - 1 ? sText.size() : (size_t)nSize - 1;
        memcpy(szError, sText.data(), nCopy);
        szError[nCopy] = '\0';
    }
    catch (...)
    {
        /* Out of memory: the maker's text stays as it is. */
    }
}

/* The tracing library answers for its own status once it has answered a
   call with it, and for every status when the maker's function is
   missing. Its text for status 0 names the library the calls go to; the
   trace shows the maker's own. */
ZORVAN_API int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                short *pnStatus)
{
    typedef decltype(&ZorvanGetErrorString) Fn;
    Tracer *pt = Get();
    bool bOwn = !pt || !pt->apfn[FN_GET_ERROR_STRING] || pt->bWrongConvention ||
                (nError == TRACER_STATUS && Answered(*pt));
    int nResult = Pass<Fn>(
        FN_GET_ERROR_STRING, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceErrorStringArgs(line, nError, szError, nSize); },
        [&](Fn pfn)
        {
            if (bOwn)
                return AnswerErrorString(pt, nError, szError, nSize, pnStatus);
            return pfn(nError, szError, nSize, pnStatus);
        },
        [&](TraceLine &line) { TraceOutBuffer(line, "szError", szError, nSize); }, bOwn);
    if (!bOwn && nError == 0 && pnStatus && *pnStatus == 0 && szError && nSize > 0)
        NameLibraryInText(*pt, szError, nSize);
    return nResult;
}

ZORVAN_API int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                          ZORVAN_EVENT_CALLBACK pfnCallback, int nParam,
                                          short *pnStatus)
{
    typedef decltype(&ZorvanSetEvent) Fn;
    /* A null callback passes as it is, and so does the maker's library's
       own call; any other is called from the slot of its handle and
       event. */
    Tracer *pt = Get();
    int nSlot = -1;
    if (pt && pfnCallback && !FromMaker(pt, CALLER()))
    {
        try
        {
            nSlot = TakeSlot(*pt, nHandle, nEvent, pfnCallback);
        }
        catch (...)
        {
        }
    }
    bool bFull = pt && pfnCallback && nSlot < 0 && !FromMaker(pt, CALLER());
    return Pass<Fn>(
        FN_SET_EVENT, CALLER(), pnStatus,
        [&](TraceLine &line)
        { TraceSetEventArgs(line, nHandle, nEvent, nEnable, (const void *)pfnCallback, nParam); },
        [&](Fn pfn)
        {
            if (bFull)
                return NoSlotLeft(pt, nHandle, nEvent, pnStatus);
            return pfn(nHandle, nEvent, nEnable, nSlot < 0 ? pfnCallback : g_apfnSlots[nSlot],
                       nParam, pnStatus);
        },
        NoOuts, bFull);
}

ZORVAN_API int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout, short *pnStatus)
{
    typedef decltype(&ZorvanWaitOnEvent) Fn;
    return Pass<Fn>(
        FN_WAIT_ON_EVENT, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceWaitArgs(line, nHandle, nEvent, nTimeout); },
        [&](Fn pfn) { return pfn(nHandle, nEvent, nTimeout, pnStatus); }, NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
{
    typedef decltype(&ZorvanDiscardEvents) Fn;
    return Pass<Fn>(
        FN_DISCARD_EVENTS, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceDiscardArgs(line, nHandle, nEvent); },
        [&](Fn pfn) { return pfn(nHandle, nEvent, pnStatus); }, NoOuts);
}

ZORVAN_API int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue, short *pnStatus)
{
    typedef decltype(&ZorvanSetExpansionBoardBypass) Fn;
    return Pass<Fn>(
        FN_SET_BYPASS, CALLER(), pnStatus,
        [&](TraceLine &line) { TraceBypassArgs(line, nHandle, nValue); },
        [&](Fn pfn) { return pfn(nHandle, nValue, pnStatus); }, NoOuts);
}
