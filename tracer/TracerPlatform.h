/*
 * TracerPlatform.h - what the tracing library needs of the host: loading
 * the maker's library, the trace output and the calling thread. TracerPosix.cpp and
 * TracerWindows.cpp implement it.
 */
#ifndef ZORVAN_TRACER_PLATFORM_H
#define ZORVAN_TRACER_PLATFORM_H

#include <stdint.h>

#include <string>

namespace ztracer
{

/* The maker's library: by the path szPath, or, szPath being null, where
   the host's search would find it for the program with the tracing
   library out of the way (Windows: the system folders and PATH, leaving
   out the tracing library's own folder and the current folder; POSIX
   hosts do not search: the launcher names the path). pSelf is a function
   of the tracing library, so that it is never taken for the maker's.
   Null and the reason when none can be loaded; *psPath is what was
   loaded or tried. */
void *LoadMakerLibrary(const char *szPath, const void *pSelf, std::string *psPath,
                       std::string *psReason);
/* The function szName of the loaded library, or null. */
void *FindMakerFunction(void *pLibrary, const char *szName);

/* Where the trace goes: a file opened for appending, created for its
   owner alone, or standard error (szPath "-"). */
typedef intptr_t Output;
const Output NO_OUTPUT = -1;
Output OpenOutput(const char *szPath, std::string *psReason);
/* The whole text in one write where the host allows it. A signal that the
   write raises (a pipe without reader, a file-size limit) never reaches
   the process. False and the reason when the output takes nothing. */
bool WriteOutput(Output out, const std::string &sText, std::string *psReason);
void CloseOutput(Output out);
/* One line of the tracing library's own on standard error, a path or a
   reason in it shown escaped (Escape.h). */
void Warn(const std::string &sText);

/* The calling thread's number as the host's tools show it. */
unsigned long CurrentThread();

} // namespace ztracer

#endif /* ZORVAN_TRACER_PLATFORM_H */
