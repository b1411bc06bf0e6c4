/*
 * HeldWritePosix.cpp - the write of a library that lives in another
 * program's process, with the signals a refused write raises held back.
 */
#include "HeldWrite.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

/* One write() with the signals held back. */
static long WriteOnce(int fd, const void *pData, size_t nBytes)
{
    sigset_t held, previous, before;
    sigemptyset(&held);
    sigaddset(&held, SIGPIPE);
    sigaddset(&held, SIGXFSZ);
    if (pthread_sigmask(SIG_BLOCK, &held, &previous) != 0)
        return write(fd, pData, nBytes);
    sigpending(&before);
    ssize_t nWritten = write(fd, pData, nBytes);
    int nError = errno;
    if (nWritten < 0 && (nError == EPIPE || nError == EFBIG))
    {
        /* Only a signal that this write raised: one that was pending
           already belongs to the program. */
        sigset_t after;
        sigpending(&after);
        for (int nSignal : {SIGPIPE, SIGXFSZ})
            if (sigismember(&after, nSignal) && !sigismember(&before, nSignal))
            {
                sigset_t one;
                sigemptyset(&one);
                sigaddset(&one, nSignal);
                struct timespec none = {0, 0};
                while (sigtimedwait(&one, nullptr, &none) < 0 && errno == EINTR)
                {
                }
            }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = nError;
    return (long)nWritten;
}

bool WriteHeld(HeldFile file, const void *pData, size_t nBytes)
{
    int fd = (int)file;
    const char *pc = (const char *)pData;
    while (nBytes > 0)
    {
        long nWritten = WriteOnce(fd, pc, nBytes);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
        {
            if (nWritten == 0)
                errno = ENOSPC;
            return false;
        }
        /* Only a pipe, a signal or a full disk take part of a line; the
           rest follows at once. */
        pc += nWritten;
        nBytes -= (size_t)nWritten;
    }
    return true;
}
