/*
 * TraceFile.h - the files of a library that lives in another program's
 * process (the simulated board, the tracing library): the trace file,
 * opened by one rule for both, and what a file that is not regular is.
 * TraceFilePosix.cpp and TraceFileWindows.cpp implement it.
 */
#ifndef ZORVAN_TRACE_FILE_H
#define ZORVAN_TRACE_FILE_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace zhost
{

/* A trace file opened for appending: a POSIX descriptor (never 0 to 2
   but for standard error itself) or a Windows handle. */
typedef intptr_t TraceFile;
const TraceFile NO_TRACE_FILE = -1;

/* Opens the trace file szPath for appending, "-" being standard error,
   without waiting for anything (a FIFO without a reader fails at once).
   The trace may be asked for in a folder that others can write, so a name
   that another user could have planted is refused: a symbolic link (on
   Windows a reparse point), and a regular file that belongs to another
   user or that group or others may write. A file it creates is its
   owner's alone (0600); devices, FIFOs and sockets are written as they
   are. A regular file that does not end in a line break holds a line that
   an earlier run could not finish: that line is ended first, followed by
   "# szWho: the line above was cut short ...". NO_TRACE_FILE and the
   reason when the file is refused or cannot be opened. */
TraceFile OpenTraceFile(const char *szPath, const char *szWho, std::string *psReason);
/* Hands the whole buffer to the system, with the signals that a refused
   write raises held back (HeldWrite.h); false and the reason when not all
   of it was taken. */
bool WriteTraceFile(TraceFile file, const char *pData, size_t nBytes, std::string *psReason);
/* Closes the file; standard error stays open. */
void CloseTraceFile(TraceFile file);

/* What OpenTraceFile writes after a line that an earlier run cut short. */
inline std::string CutLineNote(const char *szWho)
{
    return std::string("\n# ") + szWho +
           ": the line above was cut short: a write of an earlier run did not end\n";
}

#ifndef _WIN32
/* fd, or a duplicate of it above descriptors 0 to 2 (fd then closed), so
   that with a standard stream closed the library's files never take its
   place. -1 with errno when no duplicate can be made. */
int AboveStandardStreams(int fd);
/* What a file of this mode is, "a FIFO", for a file that is not regular. */
const char *FileKind(mode_t nMode);
#endif

} // namespace zhost

#endif /* ZORVAN_TRACE_FILE_H */
