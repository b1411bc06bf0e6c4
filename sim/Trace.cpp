/*
 * Trace.cpp - the call trace of ZORVAN_SIM_TRACE:
 *   Name(arg=value, ...) -> out=value, ..., nStatus=S
 * Each line is handed whole to one write on a file opened for appending,
 * so lines of concurrent threads and processes never mix in a regular
 * file, whatever their length.
 */
#include "SimInternal.h"

namespace zsim
{

// Puts a comma and a space before each item except the first, so a list has no leading or trailing
// separator: "a=1", then "a=1, b=2".
static void Append(std::string &s, const std::string &sItem)
{
    if (!s.empty())
        s += ", ";
    s += sItem;
}

// Keeps a traced text on one printable line. Quotes and backslashes get a backslash, and a byte
// outside 0x20 to 0x7E becomes a hex escape, so a newline appears as \x0A and cannot split the
// line. The unsigned pointer keeps bytes from 0x80 up from turning negative in the comparisons.
static std::string Quote(const char *szText)
{
    std::string s = "\"";
    for (const unsigned char *p = (const unsigned char *)szText; *p; p++)
    {
        if (*p == '"' || *p == '\\')
        {
            s += '\\';
            s += (char)*p;
        }
        else if (*p >= 0x20 && *p < 0x7f)
            s += (char)*p;
        else
            s += FormatText("\\x%02X", *p);
    }
    return s + "\"";
}

void TraceInt(TraceLine &line, const char *szName, long long llValue)
{
    if (line.bOn)
        Append(line.sArgs, FormatText("%s=%lld", szName, llValue));
}

// Reads the caller's word only while tracing is on and the pointer is set. The word is shown as
// signed, so 0xFFFFFFFF appears as -1.
void TraceWordIn(TraceLine &line, const char *szName, const uint32_t *pdwData)
{
    if (!line.bOn)
        return;
    if (pdwData)
        Append(line.sArgs, FormatText("*%s=%lld", szName, (long long)(int32_t)*pdwData));
    else
        Append(line.sArgs, FormatText("%s=NULL", szName));
}

// A null pointer is always shown. A valid one appears as szShown, or not at all when szShown is
// null, which suits output pointers whose result is added later by TraceOutInt. Addresses are
// never printed, so they make no difference between the traces of two runs.
void TracePointer(TraceLine &line, const char *szName, const void *p, const char *szShown)
{
    if (!line.bOn)
        return;
    if (p)
    {
        if (szShown)
            Append(line.sArgs, FormatText("%s=%s", szName, szShown));
    }
    else
        Append(line.sArgs, FormatText("%s=NULL", szName));
}

void TraceText(TraceLine &line, const char *szName, const char *szText)
{
    if (line.bOn)
        Append(line.sArgs, std::string(szName) + "=" + (szText ? Quote(szText) : "NULL"));
}

void TraceOutInt(TraceLine &line, const char *szName, long long llValue)
{
    if (line.bOn)
        Append(line.sOuts, FormatText("%s=%lld", szName, llValue));
}

void TraceOutText(TraceLine &line, const char *szName, const char *szText)
{
    if (line.bOn)
        Append(line.sOuts, std::string(szName) + "=" + Quote(szText));
}

void WriteTrace(SimState &st, const char *szFunction, const TraceLine &line, const char *szEnd)
{
    if (!line.bOn)
        return;
    std::string sLine = std::string(szFunction) + "(" + line.sArgs + ") -> " + line.sOuts;
    if (!line.sOuts.empty())
        sLine += ", ";
    sLine += szEnd;
    sLine += "\n";
    std::lock_guard<std::mutex> lk(st.mtxTrace);
    // The file is tested again under the lock, because line.bOn was copied when the call began and
    // another thread may have closed the trace since.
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

// Serves calls that ended in an exception, whose arguments are lost, hence "(...)". The line is
// built in a stack buffer because memory may have run out, and one that does not fit is dropped
// rather than written without its newline.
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
    TraceFile file = OpenTraceFile(szPath, &sReason);
    if (file == NO_TRACE_FILE)
    {
        WarnControl(
            "cannot open ZORVAN_SIM_TRACE for appending (%t), so this run is not traced: %s",
            sReason, szPath);
        return;
    }
    // The file is opened before the lock is taken, so threads writing trace lines do not wait for
    // it. Any earlier trace file must already be closed, since its handle is overwritten here.
    std::lock_guard<std::mutex> lk(st.mtxTrace);
    st.traceFile = file;
    st.sTracePath = szPath;
    st.bTraceOn = true;
}

// May be called with no file open, and more than once.
void CloseTrace(SimState &st)
{
    std::lock_guard<std::mutex> lk(st.mtxTrace);
    if (st.traceFile != NO_TRACE_FILE)
        CloseTraceFile(st.traceFile);
    st.traceFile = NO_TRACE_FILE;
    st.bTraceOn = false;
}

} // namespace zsim
