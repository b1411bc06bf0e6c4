/*
 * Trace.h - the call trace of ZORVAN_SIM_TRACE: the file, opened when the
 * settings are read, and one line per driver call in the form of
 * ZorvanTrace.h. Its state has a leaf lock of its own, never held while
 * taking another.
 */
#ifndef ZORVAN_SIM_TRACE_H
#define ZORVAN_SIM_TRACE_H

#include "ZorvanTrace.h"

namespace zsim
{

/* Whether calls are traced: a trace file is open. */
bool TraceOn();
/* One line per driver call, built only when tracing is on. */
void WriteTrace(const char *szFunction, const ztrace::TraceLine &line, const char *szEnd);
/* A line for a call whose own line could not be built; allocates nothing. */
void WriteTraceUnbuilt(const char *szFunction, short nStatus) noexcept;
void OpenTrace(const char *szPath);
void CloseTrace();

} // namespace zsim

#endif /* ZORVAN_SIM_TRACE_H */
