/*
 * TracerPlatform.h - what the tracing library needs of the host: loading
 * the maker's library, where its code lies, its first call, warnings and
 * the calling thread. TracerPosix.cpp and TracerWindows.cpp implement it;
 * the trace file is the simulated board's too (TraceFile.h).
 */
#ifndef ZORVAN_TRACER_PLATFORM_H
#define ZORVAN_TRACER_PLATFORM_H

#include <stdint.h>

#include <string>
#include <vector>

#include "Zorvan.h"

namespace ztracer
{

/* A text of the tracing library's own in pieces: text, path, text, ...,
   beginning and ending with text, so that where the whole text must fit
   a caller's buffer its paths give way in the middle. A path is shown in
   quotes. */
typedef std::vector<std::string> Pieces;

/* The name that only tracing libraries export: a library that exports it
   is never taken for the maker's, whatever its name or folder. */
#define ZORVAN_TRACER_MARK "ZorvanTracingLibraryMark"

/* The maker's library: by the path szPath, or, szPath being null, where
   the host's search would find it for the program with the tracing
   library out of the way (Windows: the system folders and PATH, leaving
   out the tracing library's own folder and the current folder; POSIX
   hosts do not search: the launcher names the path). A path is checked
   to be a regular file, opened without waiting, before it is loaded, and
   a tracing library is refused. Null and why, after "Tracing library: ",
   when none can be loaded; *psPath is what was loaded or tried. */
void *LoadMakerLibrary(const char *szPath, std::string *psPath, Pieces *pWhy);
/* The function szName of the loaded library, or null. */
void *FindMakerFunction(void *pLibrary, const char *szName);

/* Addresses [uBegin, uEnd) of a library's code. */
struct CodeRange
{
    uintptr_t uBegin;
    uintptr_t uEnd;
};
/* Adds the code of the library that holds pFunction, so that a call
   whose return address lies there is known for the library's own. */
void AddLibraryCode(const void *pFunction, std::vector<CodeRange> *pCode);

typedef decltype(&ZorvanInitialize) InitializeFn;
/* The program's ZorvanInitialize handed to the maker's, and its result.
   Where a maker's library may have the other calling convention than
   this library's (32-bit Windows), this first call measures it: *pWrong
   then says what differs and which zip to use, and the call's own
   status stays as the maker's library left it. */
int CallMakerInitialize(InitializeFn pfn, int nSlot, short *pnHandle, short *pnStatus,
                        Pieces *pWrong);

/* One line of the tracing library's own on standard error, a path or a
   reason in it shown escaped (Escape.h). */
void Warn(const std::string &sText);

/* The calling thread's number as the host's tools show it. */
unsigned long CurrentThread();

} // namespace ztracer

#endif /* ZORVAN_TRACER_PLATFORM_H */
