/*
 * Trace.cpp - the call trace of ZORVAN_SIM_TRACE, in the line form of
 * ZorvanTrace.h:
 *   Name(arg=value, ...) -> out=value, ..., nStatus=S
 * Each line is handed whole to one write on a file opened for appending,
 * so lines of concurrent threads and processes never mix in a regular
 * file, whatever their length. The file is opened by the rule that the
 * tracing library's follows too (HostFile.h); "-" is standard error.
 */
#include "SimInternal.h"

namespace zsim
{

void WriteTrace(SimState &st, const char *szFunction, const TraceLine &line, const char *szEnd)
{
    if (!line.bOn)
        return;
    std::string sLine = FormatTraceLine(szFunction, line, szEnd) + "\n";
    std::lock_guard<std::mutex> lk(st.mtxTrace);
    if (st.traceFile == NO_TRACE_FILE)
        return;
    std::string sReason;
    if (WriteTraceFile(st.traceFile, sLine.data(), sLine.size(), &sReason))
        return;
    /* One warning, then the run goes on untraced. */
    WarnControl("cannot write to ZORVAN_SIM_TRACE (%t), so tracing stops: %s", sReason,
                st.sTracePath);
    CloseTraceFile(st.traceFile);
    st.traceFile = NO_TRACE_FILE;
    st.bTraceOn = false;
}

void WriteTraceUnbuilt(SimState &st, const char *szFunction, short nStatus) noexcept
{
    char szLine[128];
    int nLength = snprintf(szLine, sizeof szLine, "%s(...) -> nStatus=%d\n", szFunction, nStatus);
    std::lock_guard<std::mutex> lk(st.mtxTrace);
    if (st.traceFile == NO_TRACE_FILE || nLength <= 0 || (size_t)nLength >= sizeof szLine)
        return;
    try
    {
        std::string sReason;
        WriteTraceFile(st.traceFile, szLine, (size_t)nLength, &sReason);
    }
    catch (...)
    {
        /* Only the reason of a failed write allocates; a later line
           reports it. */
    }
}

void OpenTrace(SimState &st, const char *szPath)
{
    std::string sReason;
    TraceFile file = OpenTraceFile(szPath, "ZORVAN sim", &sReason);
    if (file == NO_TRACE_FILE)
    {
        WarnControl(
            "cannot open ZORVAN_SIM_TRACE for appending (%t), so this run is not traced: %s",
            sReason, szPath);
        return;
    }
    std::lock_guard<std::mutex> lk(st.mtxTrace);
    st.traceFile = file;
    st.sTracePath = szPath;
    st.bTraceOn = true;
}

void CloseTrace(SimState &st)
{
    std::lock_guard<std::mutex> lk(st.mtxTrace);
    if (st.traceFile != NO_TRACE_FILE)
        CloseTraceFile(st.traceFile);
    st.traceFile = NO_TRACE_FILE;
    st.bTraceOn = false;
}

} // namespace zsim
