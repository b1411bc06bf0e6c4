/*
 * HeldWrite.h - the write of a library that lives in another program's
 * process (the simulated board, the tracing library): the whole text, and
 * nothing that could end that process. HeldWritePosix.cpp and
 * HeldWriteWindows.cpp implement it.
 */
#ifndef ZORVAN_HELD_WRITE_H
#define ZORVAN_HELD_WRITE_H

#include <stddef.h>
#include <stdint.h>

/* A POSIX descriptor or a Windows file handle. */
typedef intptr_t HeldFile;

/* Writes all nBytes to file, in as many writes as the system takes. On
   POSIX SIGPIPE and SIGXFSZ are held back in the calling thread: a write
   that the system refuses (a pipe without reader, a file-size limit)
   fails with EPIPE or EFBIG, and the signal it raised is taken back, so
   that the library never ends the process it is loaded into. A signal
   that was pending before belongs to the program and stays; the
   process's signal dispositions stay as they are. false when not
   everything could be written, the reason in errno (POSIX) or
   GetLastError() (Windows). */
bool WriteHeld(HeldFile file, const void *pData, size_t nBytes);

#endif /* ZORVAN_HELD_WRITE_H */
