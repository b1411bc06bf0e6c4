/*
 * TraceFilePosix.cpp - the trace file of the simulated board and the
 * tracing library on POSIX: a descriptor opened for appending, never
 * stdio, whose buffering would split long lines and whose fopen waits on
 * a FIFO.
 */
#include "TraceFile.h"
#include "HeldWrite.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace zhost
{

/* Why a regular file at the trace's name is not written, or null: a file
   that another user could have put there or could change. */
static std::string RefusedOwner(const struct stat &info)
{
    if (info.st_uid != geteuid())
        return "it belongs to user " + std::to_string(info.st_uid) + ", not to user " +
               std::to_string(geteuid());
    if (info.st_mode & (S_IWGRP | S_IWOTH))
    {
        char szMode[8];
        snprintf(szMode, sizeof szMode, "%04o", (unsigned)(info.st_mode & 07777));
        return std::string("group or others may write it (mode ") + szMode + ")";
    }
    return std::string();
}

/* Whether the regular file ends in a line break, read through a
   descriptor of its own (the trace's is write-only); true too when it is
   empty or cannot be read. Another process may be appending a line just
   now, which shows for a moment as a line without its end: only an end
   that stays so while the file keeps its size is a line cut short. */
static bool EndsInLineBreak(const char *szPath, int fd, const struct stat &info)
{
    if (info.st_size == 0)
        return true;
    int fdRead = open(szPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fdRead < 0)
        return true;
    struct stat now;
    bool bEnds = true;
    if (fstat(fdRead, &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino)
    {
        off_t nLastSize = -1;
        for (int nLook = 0; nLook < 20 && fstat(fd, &now) == 0 && now.st_size > 0; nLook++)
        {
            char c = '\n';
            while (pread(fdRead, &c, 1, now.st_size - 1) < 0 && errno == EINTR)
            {
            }
            bEnds = c == '\n';
            if (bEnds || now.st_size == nLastSize)
                break;
            nLastSize = now.st_size;
            struct timespec pause = {0, 2000000};
            nanosleep(&pause, nullptr);
        }
    }
    close(fdRead);
    return bEnds;
}

TraceFile OpenTraceFile(const char *szPath, const char *szWho, std::string *psReason)
{
    if (strcmp(szPath, "-") == 0)
        return STDERR_FILENO;
    /* O_NONBLOCK only for the open: a FIFO without a reader fails with
       ENXIO instead of waiting for one. O_NOFOLLOW: a link at the name is
       never followed, also when it leads nowhere yet. */
    int fd =
        open(szPath, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        int nError = errno;
        struct stat info;
        if (nError == ELOOP && lstat(szPath, &info) == 0 && S_ISLNK(info.st_mode))
            *psReason = "it is a symbolic link, which is never followed";
        else
            *psReason = strerror(nError);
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
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        *psReason = strerror(errno);
        close(fd);
        return NO_TRACE_FILE;
    }
    if (!S_ISREG(info.st_mode))
        return fd;
    *psReason = RefusedOwner(info);
    if (psReason->empty() && !EndsInLineBreak(szPath, fd, info))
    {
        std::string sNote = CutLineNote(szWho);
        WriteTraceFile(fd, sNote.data(), sNote.size(), psReason);
    }
    if (psReason->empty())
        return fd;
    close(fd);
    return NO_TRACE_FILE;
}

bool WriteTraceFile(TraceFile file, const char *pData, size_t nBytes, std::string *psReason)
{
    if (WriteHeld((int)file, pData, nBytes))
        return true;
    *psReason = strerror(errno);
    return false;
}

void CloseTraceFile(TraceFile file)
{
    if (file != STDERR_FILENO && file != NO_TRACE_FILE)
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

} // namespace zhost
