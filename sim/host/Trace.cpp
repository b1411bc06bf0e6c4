/*
 * Trace.cpp - the call trace of ZORVAN_SIM_TRACE, in the line form of
 * ZorvanTrace.h:
 *   Name(arg=value, ...) -> out=value, ..., nStatus=S
 * Each line is handed whole to one write on a file opened for appending,
 * so lines of concurrent threads and processes never mix in a regular
 * file, whatever their length. The file is opened by the rule that the
 * tracing library's follows too (TraceFile.h); "-" is standard error.
 */
#include "Trace.h"

#include <stdio.h>

#include <atomic>
#include <mutex>
#include <string>

#include "SimPlatform.h"
#include "Warnings.h"

namespace zsim
{

using ztrace::TraceLine;

namespace
{

struct TraceState
{
    std::atomic<bool> bOn{false};
    std::mutex mtx;
    TraceFile file = NO_TRACE_FILE;
    std::string sPath;
};

/* Never destroyed: the event thread and late callers may still trace
   while static objects are being torn down at exit. */
TraceState &Tracing()
{
    static TraceState *pState = new TraceState;
    return *pState;
}

} // namespace

bool TraceOn()
{
    return Tracing().bOn;
}

void WriteTrace(const char *szFunction, const TraceLine &line, const char *szEnd)
{
    if (!line.bOn)
        return;
    TraceState &st = Tracing();
    std::string sLine = ztrace::FormatTraceLine(szFunction, line, szEnd) + "\n";
    std::lock_guard<std::mutex> lk(st.mtx);
    if (st.file == NO_TRACE_FILE)
        return;
    std::string sReason;
    if (WriteTraceFile(st.file, sLine.data(), sLine.size(), &sReason))
        return;
    /* One warning, then the run goes on untraced. */
    WarnControl("cannot write to ZORVAN_SIM_TRACE (%t), so tracing stops: %s", sReason, st.sPath);
    CloseTraceFile(st.file);
    st.file = NO_TRACE_FILE;
    st.bOn = false;
}

void WriteTraceUnbuilt(const char *szFunction, short nStatus) noexcept
{
    TraceState &st = Tracing();
    char szLine[128];
    int nLength = snprintf(szLine, sizeof szLine, "%s(...) -> nStatus=%d\n", szFunction, nStatus);
    std::lock_guard<std::mutex> lk(st.mtx);
    if (st.file == NO_TRACE_FILE || nLength <= 0 || (size_t)nLength >= sizeof szLine)
        return;
    try
    {
        std::string sReason;
        WriteTraceFile(st.file, szLine, (size_t)nLength, &sReason);
    }
    catch (...)
    {
        /* Only the reason of a failed write allocates; a later line
           reports it. */
    }
}

void OpenTrace(const char *szPath)
{
    TraceState &st = Tracing();
    std::string sReason;
    TraceFile file = OpenTraceFile(szPath, "ZORVAN sim", &sReason);
    if (file == NO_TRACE_FILE)
    {
        WarnControl(
            "cannot open ZORVAN_SIM_TRACE for appending (%t), so this run is not traced: %s",
            sReason, szPath);
        return;
    }
    std::lock_guard<std::mutex> lk(st.mtx);
    st.file = file;
    st.sPath = szPath;
    st.bOn = true;
}

void CloseTrace()
{
    TraceState &st = Tracing();
    std::lock_guard<std::mutex> lk(st.mtx);
    if (st.file != NO_TRACE_FILE)
        CloseTraceFile(st.file);
    st.file = NO_TRACE_FILE;
    st.bOn = false;
}

} // namespace zsim
