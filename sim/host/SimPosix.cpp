/*
 * SimPosix.cpp - the host under the simulated board on POSIX: anonymous
 * mappings for board memory (advised for huge pages on Linux, since a
 * 1 GiB copy otherwise spends most of its time in page faults), and
 * descriptors for configuration files, never stdio, whose fopen waits on
 * a FIFO.
 */
#include "SimPlatform.h"
#include "HeldWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zsim
{

/* A sleep ends some tens of microseconds late (the timer slack and the
   wake-up), more on a loaded machine. */
const std::chrono::microseconds HOST_SLEEP_OVERSHOOT(500);

void *MapHostMemory(size_t qwBytes)
{
    void *p = mmap(NULL, qwBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return NULL;
#ifdef MADV_HUGEPAGE
    madvise(p, qwBytes, MADV_HUGEPAGE);
#endif
    return p;
}

void UnmapHostMemory(void *p, size_t qwBytes)
{
    munmap(p, qwBytes);
}

std::string FileNameOfPath(const std::string &sPath)
{
    size_t nSeparator = sPath.rfind('/');
    return nSeparator == std::string::npos ? sPath : sPath.substr(nSeparator + 1);
}

std::string HostVariable(const char *szName)
{
    const char *szValue = getenv(szName);
    return szValue ? szValue : "";
}

void WriteStandardError(const char *pData, size_t nBytes)
{
    WriteHeld(2, pData, nBytes);
}

HostFile OpenHostFile(const char *szPath, std::string *psReason)
{
    int fd = open(szPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        *psReason = strerror(errno);
    return fd < 0 ? NO_HOST_FILE : fd;
}

FILE_CHECK RegularFileSize(HostFile file, uint64_t *pqwBytes, std::string *psReason)
{
    struct stat info;
    if (fstat((int)file, &info) != 0)
    {
        *psReason = strerror(errno);
        return FILE_CANNOT_READ;
    }
    if (!S_ISREG(info.st_mode))
    {
        *psReason = FileKind(info.st_mode);
        return FILE_NOT_REGULAR;
    }
    *pqwBytes = (uint64_t)info.st_size;
    return FILE_READ_OK;
}

long ReadHostFile(HostFile file, void *pData, size_t nBytes, std::string *psReason)
{
    for (;;)
    {
        ssize_t nRead = read((int)file, pData, nBytes);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            *psReason = strerror(errno);
        return (long)nRead;
    }
}

void CloseHostFile(HostFile file)
{
    close((int)file);
}

} // namespace zsim
