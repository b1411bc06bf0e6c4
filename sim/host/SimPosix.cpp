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

static const size_t READ_CHUNK = 1 << 16;

void WriteStandardError(const char *pData, size_t nBytes)
{
    WriteHeld(2, pData, nBytes);
}

FILE_CHECK ReadConfigurationFile(const char *szPath, uint64_t qwMaxBytes, uint64_t *pqwBytes,
                                 std::string *psReason)
{
    int fd = open(szPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        *psReason = strerror(errno);
        return FILE_CANNOT_OPEN;
    }
    FILE_CHECK nResult = FILE_READ_OK;
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        *psReason = strerror(errno);
        nResult = FILE_CANNOT_READ;
    }
    else if (!S_ISREG(info.st_mode))
    {
        *psReason = FileKind(info.st_mode);
        nResult = FILE_NOT_REGULAR;
    }
    else if (info.st_size == 0)
        nResult = FILE_EMPTY;
    else if ((uint64_t)info.st_size > qwMaxBytes)
    {
        *pqwBytes = (uint64_t)info.st_size;
        nResult = FILE_TOO_LARGE;
    }
    else
    {
        /* Read through, as a driver streams the file to the board; a
           file that grows while it is read stops at the limit. */
        char abyChunk[READ_CHUNK];
        uint64_t qwTotal = 0;
        for (;;)
        {
            ssize_t nRead = read(fd, abyChunk, sizeof abyChunk);
            if (nRead < 0 && errno == EINTR)
                continue;
            if (nRead < 0)
            {
                *psReason = strerror(errno);
                nResult = FILE_CANNOT_READ;
                break;
            }
            qwTotal += (uint64_t)nRead;
            if (nRead == 0 || qwTotal > qwMaxBytes)
                break;
        }
        *pqwBytes = qwTotal;
        if (nResult == FILE_READ_OK && qwTotal > qwMaxBytes)
            nResult = FILE_TOO_LARGE;
        else if (nResult == FILE_READ_OK && qwTotal == 0)
            nResult = FILE_EMPTY;
    }
    close(fd);
    return nResult;
}

} // namespace zsim
