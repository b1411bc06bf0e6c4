/*
 * SimPlatform.cpp - the host under the simulated board. Board memory:
 * anonymous mappings on POSIX (advised for huge pages on Linux, since a
 * 1 GiB copy otherwise spends most of its time in page faults),
 * VirtualAlloc on Windows. The trace file and configuration files:
 * POSIX descriptors or Windows handles, never stdio, whose buffering
 * would split long lines and whose fopen waits on a FIFO.
 */
#include "SimPlatform.h"

#include <stdlib.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zsim
{

#ifdef ZORVAN_SIM_HEAP_MEMORY

/* The fuzz build takes board memory from the heap, whose edges the
   address sanitizer guards: an access past the end of a board's memory
   is caught there. */
void *AllocateBoardMemory(size_t qwBytes)
{
    return calloc(1, qwBytes);
}

void FreeBoardMemory(void *pMemory, size_t)
{
    free(pMemory);
}

#else

/* The board memory starts half a page into its mapping. Host buffers from
   malloc start a few bytes past a page boundary; had the board memory
   started on one, every copy between the two would have its source and
   destination at nearly the same offset within a page, which makes the
   processor stall on false load/store conflicts (a 1 GiB copy measured
   two to three times slower). */
static const size_t MEMORY_SKEW = 2048;
static const size_t MAPPING_SLACK = 4096;

void *AllocateBoardMemory(size_t qwBytes)
{
    size_t qwMapped = qwBytes + MAPPING_SLACK;
#ifdef _WIN32
    void *p = VirtualAlloc(NULL, qwMapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p)
        return NULL;
#else
    void *p = mmap(NULL, qwMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return NULL;
#ifdef MADV_HUGEPAGE
    madvise(p, qwMapped, MADV_HUGEPAGE);
#endif
#endif
    return (char *)p + MEMORY_SKEW;
}

void FreeBoardMemory(void *pMemory, size_t qwBytes)
{
    if (!pMemory)
        return;
    void *p = (char *)pMemory - MEMORY_SKEW;
#ifdef _WIN32
    (void)qwBytes;
    VirtualFree(p, 0, MEM_RELEASE);
#else
    munmap(p, qwBytes + MAPPING_SLACK);
#endif
}

#endif

std::string FileNameOfPath(const std::string &sPath)
{
#ifdef _WIN32
    size_t nSeparator = sPath.find_last_of("/\\");
#else
    size_t nSeparator = sPath.rfind('/');
#endif
    return nSeparator == std::string::npos ? sPath : sPath.substr(nSeparator + 1);
}

std::string HostVariable(const char *szName)
{
#ifdef _WIN32
    std::wstring wsName = WideText(szName);
    DWORD dwLength = GetEnvironmentVariableW(wsName.c_str(), NULL, 0);
    if (dwLength == 0)
        return std::string();
    std::wstring wsValue(dwLength, L'\0');
    dwLength = GetEnvironmentVariableW(wsName.c_str(), &wsValue[0], dwLength);
    wsValue.resize(dwLength < wsValue.size() ? dwLength : 0);
    return Utf8Text(wsValue.c_str());
#else
    const char *szValue = getenv(szName);
    return szValue ? szValue : "";
#endif
}

static const size_t READ_CHUNK = 1 << 16;

#ifdef _WIN32

std::string SystemText(DWORD dwError)
{
    char szText[256];
    DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    NULL, dwError, 0, szText, sizeof szText, NULL);
    while (dwLength > 0 && (szText[dwLength - 1] == '\r' || szText[dwLength - 1] == '\n' ||
                            szText[dwLength - 1] == '.'))
        dwLength--;
    if (dwLength == 0)
        return "Windows error " + std::to_string((unsigned long)dwError);
    return std::string(szText, dwLength);
}

std::wstring WideText(const std::string &sText)
{
    int nLength = MultiByteToWideChar(CP_UTF8, 0, sText.data(), (int)sText.size(), NULL, 0);
    std::wstring wsText(nLength > 0 ? (size_t)nLength : 0, L'\0');
    if (nLength > 0)
        MultiByteToWideChar(CP_UTF8, 0, sText.data(), (int)sText.size(), &wsText[0], nLength);
    return wsText;
}

std::string Utf8Text(const wchar_t *wszText)
{
    int nLength = WideCharToMultiByte(CP_UTF8, 0, wszText, -1, NULL, 0, NULL, NULL);
    if (nLength <= 1)
        return std::string();
    std::string sText((size_t)nLength, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wszText, -1, &sText[0], nLength, NULL, NULL);
    sText.resize((size_t)nLength - 1);
    return sText;
}

TraceFile OpenTraceFile(const char *szPath, std::string *psReason)
{
    /* FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the
       end of the file as one piece, also when other processes append. */
    HANDLE hFile = CreateFileA(szPath, FILE_APPEND_DATA | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        *psReason = SystemText(GetLastError());
        return NO_TRACE_FILE;
    }
    return (TraceFile)hFile;
}

bool WriteTraceFile(TraceFile file, const char *pData, size_t nBytes, std::string *psReason)
{
    while (nBytes > 0)
    {
        DWORD dwWritten = 0;
        if (!WriteFile((HANDLE)file, pData, (DWORD)nBytes, &dwWritten, NULL) || dwWritten == 0)
        {
            *psReason = SystemText(GetLastError());
            return false;
        }
        pData += dwWritten;
        nBytes -= dwWritten;
    }
    return true;
}

void CloseTraceFile(TraceFile file)
{
    CloseHandle((HANDLE)file);
}

void WriteStandardError(const char *pData, size_t nBytes)
{
    _write(2, pData, (unsigned)nBytes);
}

FILE_CHECK ReadConfigurationFile(const char *szPath, uint64_t qwMaxBytes, uint64_t *pqwBytes,
                                 std::string *psReason)
{
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        *psReason = SystemText(GetLastError());
        return FILE_CANNOT_OPEN;
    }
    FILE_CHECK nResult = FILE_READ_OK;
    LARGE_INTEGER size;
    DWORD dwType = GetFileType(hFile);
    if (dwType != FILE_TYPE_DISK)
    {
        *psReason = dwType == FILE_TYPE_CHAR ? "a character device" : "a pipe or device";
        nResult = FILE_NOT_REGULAR;
    }
    else if (!GetFileSizeEx(hFile, &size))
    {
        *psReason = SystemText(GetLastError());
        nResult = FILE_CANNOT_READ;
    }
    else if (size.QuadPart == 0)
        nResult = FILE_EMPTY;
    else if ((uint64_t)size.QuadPart > qwMaxBytes)
    {
        *pqwBytes = (uint64_t)size.QuadPart;
        nResult = FILE_TOO_LARGE;
    }
    else
    {
        char abyChunk[READ_CHUNK];
        uint64_t qwTotal = 0;
        DWORD dwRead = 0;
        do
        {
            if (!ReadFile(hFile, abyChunk, sizeof abyChunk, &dwRead, NULL))
            {
                *psReason = SystemText(GetLastError());
                nResult = FILE_CANNOT_READ;
                break;
            }
            qwTotal += dwRead;
        } while (dwRead > 0 && qwTotal <= qwMaxBytes);
        *pqwBytes = qwTotal;
        if (nResult == FILE_READ_OK && qwTotal > qwMaxBytes)
            nResult = FILE_TOO_LARGE;
        else if (nResult == FILE_READ_OK && qwTotal == 0)
            nResult = FILE_EMPTY;
    }
    CloseHandle(hFile);
    return nResult;
}

#else

TraceFile OpenTraceFile(const char *szPath, std::string *psReason)
{
    /* O_NONBLOCK only for the open: a FIFO without a reader fails with
       ENXIO instead of waiting for one. */
    int fd = open(szPath, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        *psReason = strerror(errno);
        return NO_TRACE_FILE;
    }
    /* With standard output closed the file would get descriptor 1, and
       the program's own output would go into the trace. */
    fd = AboveStandardStreams(fd);
    if (fd < 0)
    {
        *psReason = strerror(errno);
        return NO_TRACE_FILE;
    }
    int nFlags = fcntl(fd, F_GETFL);
    if (nFlags >= 0)
        fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
    return fd;
}

bool WriteTraceFile(TraceFile file, const char *pData, size_t nBytes, std::string *psReason)
{
    while (nBytes > 0)
    {
        long nWritten = WriteHoldingSignals((int)file, pData, nBytes);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
        {
            *psReason = nWritten < 0 ? strerror(errno) : "nothing written";
            return false;
        }
        /* Only a pipe, a signal or a full disk take part of a line; the
           rest follows at once. */
        pData += nWritten;
        nBytes -= (size_t)nWritten;
    }
    return true;
}

void CloseTraceFile(TraceFile file)
{
    close((int)file);
}

int AboveStandardStreams(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    int fdHigh = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int nError = errno;
    close(fd);
    errno = nError;
    return fdHigh;
}

long WriteHoldingSignals(int fd, const void *pData, size_t nBytes)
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

void WriteStandardError(const char *pData, size_t nBytes)
{
    while (nBytes > 0)
    {
        long nWritten = WriteHoldingSignals(2, pData, nBytes);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return;
        pData += nWritten;
        nBytes -= (size_t)nWritten;
    }
}

const char *FileKind(mode_t nMode)
{
    if (S_ISLNK(nMode))
        return "a symbolic link";
    if (S_ISDIR(nMode))
        return "a directory";
    if (S_ISCHR(nMode))
        return "a character device";
    if (S_ISBLK(nMode))
        return "a block device";
    if (S_ISFIFO(nMode))
        return "a FIFO";
    if (S_ISSOCK(nMode))
        return "a socket";
    return "a special file";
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

#endif

} // namespace zsim
