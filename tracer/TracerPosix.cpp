/*
 * TracerPosix.cpp - the tracing library's host pieces on Linux and other
 * POSIX systems.
 */
#include "TracerPlatform.h"
#include "Escape.h"
#include "HeldWrite.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace ztracer
{

void *LoadMakerLibrary(const char *szPath, const void *pSelf, std::string *psPath,
                       std::string *psReason)
{
    if (!szPath)
    {
        *psReason = "ZORVAN_TRACE_LIBRARY is not set (ZorvanExampleC-traced sets it to the "
                    "library the system's loader picks for the program, and found none)";
        return nullptr;
    }
    *psPath = szPath;
    /* A bare name would be searched for, and found in the tracing
       library's own place first. */
    if (!strchr(szPath, '/'))
    {
        *psReason = "ZORVAN_TRACE_LIBRARY must name the maker's library by its path";
        return nullptr;
    }
    void *pLibrary = dlopen(szPath, RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary)
    {
        const char *szError = dlerror();
        *psReason = szError ? szError : "the loader gave no reason";
        /* The loader's text starts with the path, which the caller names. */
        std::string sPathFirst = *psPath + ": ";
        if (psReason->compare(0, sPathFirst.size(), sPathFirst) == 0)
            psReason->erase(0, sPathFirst.size());
        return nullptr;
    }
    void *pFunction = dlsym(pLibrary, "ZorvanInitialize");
    if (pFunction && pFunction == pSelf)
    {
        *psReason = "it is the tracing library itself";
        return nullptr;
    }
    return pLibrary;
}

void *FindMakerFunction(void *pLibrary, const char *szName)
{
    return dlsym(pLibrary, szName);
}

Output OpenOutput(const char *szPath, std::string *psReason)
{
    if (strcmp(szPath, "-") == 0)
        return STDERR_FILENO;
    /* O_NONBLOCK only for the open: a FIFO without a reader fails at once
       instead of holding up the program. */
    int fd = open(szPath, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        *psReason = strerror(errno);
        return NO_OUTPUT;
    }
    /* Never one of the standard descriptors, which the program may have
       left closed: its own output must not go into the trace. */
    if (fd <= STDERR_FILENO)
    {
        int fdHigh = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        int nError = errno;
        close(fd);
        if (fdHigh < 0)
        {
            *psReason = strerror(nError);
            return NO_OUTPUT;
        }
        fd = fdHigh;
    }
    int nFlags = fcntl(fd, F_GETFL);
    if (nFlags >= 0)
        fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
    return fd;
}

/* SIGPIPE and SIGXFSZ are held back in the writing thread for each
   write, so that the process's own dispositions stay as they are and a
   refused write shows as an error. */
bool WriteOutput(Output out, const std::string &sText, std::string *psReason)
{
    if (WriteHeld((int)out, sText.data(), sText.size()))
        return true;
    *psReason = strerror(errno);
    return false;
}

void CloseOutput(Output out)
{
    if (out != STDERR_FILENO && out != NO_OUTPUT)
        close((int)out);
}

void Warn(const std::string &sText)
{
    std::string sReason;
    WriteOutput(STDERR_FILENO, EscapedText(sText, ESCAPE_LINE) + "\n", &sReason);
}

unsigned long CurrentThread()
{
#if defined(__linux__)
    return (unsigned long)syscall(SYS_gettid);
#else
    return (unsigned long)(uintptr_t)pthread_self();
#endif
}

} // namespace ztracer
