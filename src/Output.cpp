/*
 * Output.cpp - standard output's flushes, and the one line on standard
 * error that says that some of it was lost and why. Apart from the
 * message boxes, so that tests that stand in for those still link the
 * operations' flushes.
 */
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <cerrno>

#include "Messages.h"

/* The reason (an errno value) of the first flush of standard output that
   failed, or 0: kept with the stream, as its error flag is, since the
   flush after a progress line or an interrupt line is often the one that
   fails. nError 0 only reads it; the first non-zero value is kept, from
   whichever thread flushes. */
static int KeepFirstOutputError(int nError)
{
    static std::atomic<int> nFirst(0);
    int nNone = 0;
    if (nError != 0)
        nFirst.compare_exchange_strong(nNone, nError);
    return nFirst.load();
}

void FlushOutput()
{
    errno = 0;
    if (fflush(stdout) != 0)
        KeepFirstOutputError(errno);
}

int FinishOutput(int nExitCode)
{
    /* A failed write drops what was buffered and leaves the stream's error
       flag set, so a line lost earlier shows here too, with the reason of
       the first flush that failed. A runtime that gives no reason (some
       Windows ones set no errno) leaves the general one. */
    FlushOutput();
    if (!ferror(stdout))
        return nExitCode;

    int nError = KeepFirstOutputError(0);
    fprintf(stderr, "%s: cannot write standard output: %s\n", g_szProgramName,
            nError != 0 ? strerror(nError) : "an earlier write failed");
    fflush(stderr);
    return nExitCode == 0 ? EXIT_OUTPUT_LOST : nExitCode;
}
