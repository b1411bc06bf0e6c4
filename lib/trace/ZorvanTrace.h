/*
 * ZorvanTrace.h - the trace line of one driver call, as the simulated
 * board (ZORVAN_SIM_TRACE) and the tracing library (tracer/) both write
 * it, so that one reader takes either:
 *   Name(arg=value, ...) -> out=value, ..., nStatus=S
 * Inputs are shown before the arrow, in the order of the arguments; an
 * out-argument shows only after the arrow, and only when the call wrote
 * it. A buffer shows as <buffer>, a callback as <function>, a null
 * pointer as NULL; texts are quoted with \" \\ and \xNN escapes.
 */
#ifndef ZORVAN_TRACE_H
#define ZORVAN_TRACE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace ztrace
{

/* The driver functions, in the header's order, and their names. */
enum FUNCTION
{
    FN_INITIALIZE,
    FN_LOAD,
    FN_LOAD_STATUS,
    FN_READ_REGISTER,
    FN_READ_MEMORY,
    FN_WRITE_REGISTER,
    FN_WRITE_MEMORY,
    FN_WRITE,
    FN_READ,
    FN_DMA_TRANSFER,
    FN_GET_BOARD_TYPE,
    FN_GET_BOARD_SUMMARY,
    FN_GET_ERROR_STRING,
    FN_SET_EVENT,
    FN_WAIT_ON_EVENT,
    FN_DISCARD_EVENTS,
    FN_SET_BYPASS,
    FN_COUNT
};
extern const char *const g_aszFunctions[FN_COUNT];

/* One line, built only when tracing is on. */
struct TraceLine
{
    bool bOn = false;
    std::string sArgs;
    std::string sOuts;
};

void TraceInt(TraceLine &line, const char *szName, long long llValue);
/* The word a pointer passes in, signed as the trace shows words. */
void TraceWordIn(TraceLine &line, const char *szName, const uint32_t *pdwData);
/* A pointer: szShown when set and szShown is not null, NULL when null. */
void TracePointer(TraceLine &line, const char *szName, const void *p, const char *szShown);
void TraceText(TraceLine &line, const char *szName, const char *szText);
/* Out-arguments, shown after the arrow. A text is read up to its NUL or
   nMax bytes, whichever comes first. */
void TraceOutInt(TraceLine &line, const char *szName, long long llValue);
void TraceOutText(TraceLine &line, const char *szName, const char *szText,
                  size_t nMax = (size_t)-1);
/* The whole line without its line end; szEnd is its last item
   ("nStatus=S"). */
std::string FormatTraceLine(const char *szFunction, const TraceLine &line, const char *szEnd);

/* The inputs of each driver function, in the header's order. */
void TraceInitializeArgs(TraceLine &line, int nSlot, const short *pnHandle);
void TraceLoadArgs(TraceLine &line, int nHandle, int nTarget, const char *szFileName, int nMode);
void TraceLoadStatusArgs(TraceLine &line, int nHandle, const short *pnPercent);
void TraceWordReadArgs(TraceLine &line, int nHandle, int nOffset, const uint32_t *pdwData,
                       int nSize);
void TraceWordWriteArgs(TraceLine &line, int nHandle, int nOffset, const uint32_t *pdwData,
                        int nSize);
void TraceBlockArgs(TraceLine &line, int nHandle, int nSpace, int nOffset, const uint32_t *padwData,
                    int nWidth, int nCount);
void TraceDmaArgs(TraceLine &line, int nHandle, int nDirection, const uint32_t *padwData,
                  int nWidth, int nCount, int nReserved1, int nReserved2);
void TraceBoardTypeArgs(TraceLine &line, int nHandle, const short *pnBoardType);
void TraceSummaryArgs(TraceLine &line, int nHandle, const char *szSummary, int nSize);
void TraceErrorStringArgs(TraceLine &line, int nError, const char *szError, int nSize);
void TraceSetEventArgs(TraceLine &line, int nHandle, int nEvent, int nEnable,
                       const void *pfnCallback, int nParam);
void TraceWaitArgs(TraceLine &line, int nHandle, int nEvent, int nTimeout);
void TraceDiscardArgs(TraceLine &line, int nHandle, int nEvent);
void TraceBypassArgs(TraceLine &line, int nHandle, int nValue);

} // namespace ztrace

#endif /* ZORVAN_TRACE_H */
