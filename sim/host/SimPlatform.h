/*
 * SimPlatform.h - the host-specific pieces of the simulated board:
 * zero-filled memory whose pages come from the OS on first touch and
 * reading a configuration file; the trace file is shared with the tracing
 * library (lib/tracefile/). One file per platform
 * (SimPosix.cpp, SimWindows.cpp) implements them.
 */
#ifndef ZORVAN_SIM_PLATFORM_H
#define ZORVAN_SIM_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <string>

#include "TraceFile.h"

namespace zsim
{
/* The bytes of memory a board of a model with qwModelBytes has: all of
   them (BoardMemory.cpp); the fuzz build's boards are smaller, so that
   every offset is in the fuzzer's reach and within its memory limit. */
uint64_t BoardMemoryBytes(uint64_t qwModelBytes);
/* Board memory of qwBytes (BoardMemory.cpp; the fuzz build takes it from
   the heap instead). Null when the host cannot reserve qwBytes. */
void *AllocateBoardMemory(size_t qwBytes);
void FreeBoardMemory(void *pMemory, size_t qwBytes);
/* Zero-filled pages that the host gives on first touch (the platform's
   file); null when it cannot reserve qwBytes. */
void *MapHostMemory(size_t qwBytes);
void UnmapHostMemory(void *p, size_t qwBytes);

#ifdef _WIN32
/* UTF-8, the library's texts, to the wide form of the file functions and
   back, so that no name is bound to the ANSI code page. */
std::wstring WideText(const std::string &sText);
std::string Utf8Text(const wchar_t *wszText);
#endif

/* How much later than asked a sleep of the host's may end: a wait for a
   time point sleeps until this much before it and spins the rest. */
extern const std::chrono::microseconds HOST_SLEEP_OVERSHOOT;

/* A path's last part, the file's own name: after the last '/', on
   Windows also after the last '\\'. */
std::string FileNameOfPath(const std::string &sPath);

/* An environment variable's value, empty when it is unset; on Windows
   read in its wide form and given as UTF-8. */
std::string HostVariable(const char *szName);

/* The trace file, opened by the rule that the tracing library's follows
   too (TraceFile.h). */
using zhost::CloseTraceFile;
using zhost::NO_TRACE_FILE;
using zhost::OpenTraceFile;
using zhost::TraceFile;
using zhost::WriteTraceFile;

/* Hands a warning line to standard error; a write the system refuses is
   dropped. */
void WriteStandardError(const char *pData, size_t nBytes);

#ifndef _WIN32
using zhost::AboveStandardStreams;
using zhost::FileKind;
#endif

enum FILE_CHECK
{
    FILE_READ_OK,
    FILE_CANNOT_OPEN, /* reason: the OS's */
    FILE_NOT_REGULAR, /* reason: what it is instead */
    FILE_EMPTY,
    FILE_TOO_LARGE,  /* *pqwBytes: its size */
    FILE_CANNOT_READ /* reason: the OS's */
};
/* Opens szPath without waiting (a FIFO or device never blocks), checks
   that it is a regular file of 1 to qwMaxBytes bytes and reads it
   through (ConfigurationFile.cpp). */
FILE_CHECK ReadConfigurationFile(const char *szPath, uint64_t qwMaxBytes, uint64_t *pqwBytes,
                                 std::string *psReason);

/* The platform's side of it: a file opened for reading, without waiting;
   NO_HOST_FILE and the OS's reason when it cannot be. */
typedef intptr_t HostFile;
const HostFile NO_HOST_FILE = -1;
HostFile OpenHostFile(const char *szPath, std::string *psReason);
/* FILE_READ_OK and *pqwBytes, its size, for a regular file;
   FILE_NOT_REGULAR with what it is instead, or FILE_CANNOT_READ with the
   OS's reason. */
FILE_CHECK RegularFileSize(HostFile file, uint64_t *pqwBytes, std::string *psReason);
/* Up to nBytes of the file at pData: the bytes read, 0 at its end, -1
   with the OS's reason. */
long ReadHostFile(HostFile file, void *pData, size_t nBytes, std::string *psReason);
void CloseHostFile(HostFile file);
} // namespace zsim

#endif /* ZORVAN_SIM_PLATFORM_H */
