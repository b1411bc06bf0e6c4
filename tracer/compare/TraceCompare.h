/*
 * TraceCompare.h - two traces of the same command line, one of a board
 * (the tracing library's lines) and one of the simulated board (its own
 * ZORVAN_SIM_TRACE lines), read call by call and compared by function and
 * inputs, in order.
 *
 * What always differs between the two is left out: the tracing library's
 * "# " lines and "Callback(" lines, the suffix " [at ...]" of its lines,
 * and the handles, which each library numbers its own way. Out-values
 * (the summary text, words read, progress) are not compared; a status
 * that differs in a call whose inputs agree is shown beside the call.
 */
#ifndef TRACE_COMPARE_H
#define TRACE_COMPARE_H

#include <string>
#include <vector>

/* One driver call of a trace. */
struct TracedCall
{
    int nLine;           /* line number in its file */
    std::string sCall;   /* function and inputs, handles written as H */
    std::string sStatus; /* "nStatus=S", "pnStatus=NULL", or empty */
    std::string sAnswer; /* what follows the arrow: out-values and status */
};

/* The calls of a trace text, in order. */
std::vector<TracedCall> ReadTracedCalls(const std::string &sText);

/* The call of one trace line, as compared ("ZorvanWaitOnEvent(nHandle=H,
   nEvent=1, nTimeout=1000)"), with its status. A line that is no call
   of either library's form is compared whole. */
TracedCall CallOfLine(const std::string &sLine);

/* The number of calls from the start on whose function and inputs agree. */
size_t SameCalls(const std::vector<TracedCall> &vBoard, const std::vector<TracedCall> &vSimulated);

/* The report: the calls both traces share (the first and last few of a
   long run), where they part with what each side answered to the call
   before, and a few calls of each side from there. */
std::string CompareReport(const std::string &sBoardName, const std::vector<TracedCall> &vBoard,
                          const std::string &sSimulatedName,
                          const std::vector<TracedCall> &vSimulated);

#endif
