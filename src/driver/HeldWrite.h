/*
 * HeldWrite.h - a write of a library that lives in another program's
 * process (the simulated board, the tracing library), on POSIX.
 */
#ifndef ZORVAN_HELD_WRITE_H
#define ZORVAN_HELD_WRITE_H

#include <stddef.h>

/* Writes all nBytes with SIGPIPE and SIGXFSZ held back in the calling
   thread: a write that the system refuses (a pipe without reader, a
   file-size limit) fails with EPIPE or EFBIG, and the signal it raised is
   taken back, so that the library never ends the process it is loaded
   into. A signal that was pending before belongs to the program and
   stays; the process's signal dispositions stay as they are. false with
   errno when not everything could be written. */
bool WriteHoldingSignals(int fd, const void *pData, size_t nBytes);

#endif
