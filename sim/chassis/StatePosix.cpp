/*
 * StatePosix.cpp - the state folder, locks and atomic replacement on
 * POSIX: the folder opened once and reached through its descriptor,
 * flock, and rename.
 *
 * Readers and writers both lock; the lock files themselves are never
 * renamed or removed, so every run locks the same file.
 */
#include "StatePlatform.h"
#include "HeldWrite.h"

#include "SimPlatform.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zsim
{

/* A state file is a few lines; anything much larger is not one. */
static const size_t MAX_STATE_BYTES = 1 << 16;

static std::string ErrnoText(int nError)
{
    return strerror(nError);
}

static std::string UserText(uid_t nUser)
{
    return "user " + std::to_string((unsigned long)nUser);
}

/* What keeps a folder from holding the chassis state, as said of it:
   empty when it is a folder of the user's, closed to others. */
static std::string FolderProblem(const struct stat &info, bool *pbChmod)
{
    if (!S_ISDIR(info.st_mode))
        return "is not a folder";
    if (info.st_uid != geteuid())
        return "belongs to " + UserText(info.st_uid) + ", not to " + UserText(geteuid());
    if (info.st_mode & 077)
    {
        char szMode[16];
        snprintf(szMode, sizeof szMode, "%04o", (unsigned)(info.st_mode & 07777));
        *pbChmod = true;
        return std::string("is open to other users (mode ") + szMode + ")";
    }
    return std::string();
}

std::string DefaultStateFolder(std::string *psNote)
{
    const char *szRuntime = getenv("XDG_RUNTIME_DIR");
    if (szRuntime && *szRuntime)
    {
        /* A relative path would move with the working folder, and a
           missing one would have the library make folders outside its
           own. */
        struct stat info;
        bool bChmod = false;
        if (szRuntime[0] != '/')
            *psNote = "is not an absolute path";
        else if (stat(szRuntime, &info) != 0)
            *psNote = "names no folder: " + ErrnoText(errno);
        else
            *psNote = FolderProblem(info, &bChmod);
        if (psNote->empty())
            return std::string(szRuntime) + "/zorvan-sim";
    }
    return "/tmp/zorvan-sim-" + std::to_string((unsigned long)geteuid());
}

/* Each missing parent folder of the path made with mode 0700. */
static void MakeParents(const std::string &sPath)
{
    for (size_t n = 1; n < sPath.size(); n++)
        if (sPath[n] == '/')
            mkdir(sPath.substr(0, n).c_str(), 0700);
}

static std::string UnopenedFolderProblem(const std::string &sPath, int nError, bool *pbChmod)
{
    struct stat info;
    bool bExists = lstat(sPath.c_str(), &info) == 0;
    if (bExists && S_ISLNK(info.st_mode))
        return "is a symbolic link";
    if (nError == ENOTDIR)
        return "is not a folder";
    /* Another user's private folder cannot be opened: say whose it is. */
    if (bExists && info.st_uid != geteuid())
        return FolderProblem(info, pbChmod);
    return "cannot be opened: " + ErrnoText(nError);
}

bool OpenStateFolder(const std::string &sPath, bool bParents, StateFolder *pFolder,
                     std::string *psWhy, bool *pbChmod)
{
    *pbChmod = false;
    const int nFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    int fd = open(sPath.c_str(), nFlags);
    if (fd < 0 && errno == ENOENT)
    {
        if (bParents)
            MakeParents(sPath);
        if (mkdir(sPath.c_str(), 0700) != 0 && errno != EEXIST)
        {
            *psWhy = "cannot be created: " + ErrnoText(errno);
            return false;
        }
        fd = open(sPath.c_str(), nFlags);
    }
    fd = AboveStandardStreams(fd);
    struct stat info;
    std::string sProblem;
    if (fd < 0)
        sProblem = UnopenedFolderProblem(sPath, errno, pbChmod);
    else if (fstat(fd, &info) != 0)
        sProblem = "cannot be examined: " + ErrnoText(errno);
    else
        sProblem = FolderProblem(info, pbChmod);
    if (!sProblem.empty())
    {
        if (fd >= 0)
            close(fd);
        *psWhy = sProblem;
        return false;
    }
    pFolder->sPath = sPath;
    pFolder->fd = fd;
    return true;
}

void CloseStateFolder(StateFolder *pFolder)
{
    if (pFolder->fd >= 0)
        close(pFolder->fd);
    pFolder->fd = -1;
    pFolder->sPath.clear();
}

/* Opens sName in the folder without following a symbolic link and
   without waiting (a FIFO without a writer or reader would block the
   open, and every later run behind the lock), and keeps it only when it
   is a regular file. -1 on failure: errno, and psKind what the file is
   when it is there but no regular file. */
static int OpenRegular(const StateFolder &folder, const std::string &sName, int nFlags,
                       std::string *psKind)
{
    psKind->clear();
    int fd = openat(folder.fd, sName.c_str(), nFlags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    int nError = errno;
    struct stat info;
    if (fd < 0)
    {
        if (nError != ENOENT &&
            fstatat(folder.fd, sName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(info.st_mode))
            *psKind = std::string("it is ") + FileKind(info.st_mode) + ", not a regular file";
        errno = nError;
        return -1;
    }
    fd = AboveStandardStreams(fd);
    if (fd >= 0 && fstat(fd, &info) == 0 && !S_ISREG(info.st_mode))
    {
        *psKind = std::string("it is ") + FileKind(info.st_mode) + ", not a regular file";
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

static std::string OpenFailure(const std::string &sKind, int nError)
{
    return sKind.empty() ? ErrnoText(nError) : sKind;
}

bool LockStateFile(const StateFolder &folder, const std::string &sName, bool bExclusive,
                   FileLock *pLock, std::string *psWhy)
{
    std::string sKind;
    int fd = OpenRegular(folder, sName, bExclusive ? O_RDWR | O_CREAT : O_RDONLY, &sKind);
    /* A rename replaces the state file at once, so a reader without a
       lock still sees the old text or the new one. */
    if (fd < 0 && !bExclusive && errno == ENOENT)
        return true;
    if (fd < 0)
    {
        *psWhy = "cannot open the lock file " + sName + ": " + OpenFailure(sKind, errno);
        return false;
    }
    int nResult;
    while ((nResult = flock(fd, bExclusive ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR)
    {
    }
    if (nResult != 0)
    {
        *psWhy = "cannot lock " + sName + ": " + ErrnoText(errno);
        close(fd);
        return false;
    }
    pLock->fd = fd;
    return true;
}

void UnlockStateFile(FileLock *pLock)
{
    /* Closing the descriptor drops the lock. */
    if (pLock->fd >= 0)
        close(pLock->fd);
    pLock->fd = -1;
}

int ReadStateFile(const StateFolder &folder, const std::string &sName, std::string *psText,
                  std::string *psWhy)
{
    std::string sKind;
    int fd = OpenRegular(folder, sName, O_RDONLY, &sKind);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return 0;
        *psWhy = sKind.empty() ? "cannot open it: " + ErrnoText(errno) : sKind;
        return -1;
    }
    psText->clear();
    char abyChunk[4096];
    ssize_t nRead;
    while (psText->size() <= MAX_STATE_BYTES &&
           ((nRead = read(fd, abyChunk, sizeof abyChunk)) > 0 || (nRead < 0 && errno == EINTR)))
        if (nRead > 0)
            psText->append(abyChunk, (size_t)nRead);
    int nError = errno;
    bool bFailed = psText->size() <= MAX_STATE_BYTES && nRead < 0;
    close(fd);
    if (bFailed)
    {
        *psWhy = "cannot read it: " + ErrnoText(nError);
        return -1;
    }
    return 1;
}

bool ReplaceStateFile(const StateFolder &folder, const std::string &sName,
                      const std::string &sTempName, const std::string &sText, bool bDieBeforeRename,
                      std::string *psWhy)
{
    std::string sKind;
    int fd = OpenRegular(folder, sTempName, O_WRONLY | O_CREAT | O_TRUNC, &sKind);
    if (fd < 0)
    {
        *psWhy = "cannot create " + sTempName + ": " + OpenFailure(sKind, errno);
        return false;
    }
    bool bWritten = WriteHeld(fd, sText.data(), sText.size());
    int nError = errno;
    if (close(fd) != 0 && bWritten)
    {
        bWritten = false;
        nError = errno;
    }
    if (!bWritten)
    {
        *psWhy = "cannot write " + sTempName + ": " + ErrnoText(nError);
        unlinkat(folder.fd, sTempName.c_str(), 0);
        return false;
    }
    if (bDieBeforeRename)
        raise(SIGKILL);
    if (renameat(folder.fd, sTempName.c_str(), folder.fd, sName.c_str()) != 0)
    {
        *psWhy = "cannot rename " + sTempName + " to " + sName + ": " + ErrnoText(errno);
        unlinkat(folder.fd, sTempName.c_str(), 0);
        return false;
    }
    return true;
}

bool RemoveStateFile(const StateFolder &folder, const std::string &sName, std::string *psWhy)
{
    if (unlinkat(folder.fd, sName.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    *psWhy = "cannot remove " + sName + ": " + ErrnoText(errno);
    return false;
}

bool ListStateFolder(const StateFolder &folder, std::vector<std::string> *pvNames,
                     std::string *psWhy)
{
    int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *pDir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!pDir)
    {
        *psWhy = "cannot list it: " + ErrnoText(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    while (struct dirent *pEntry = readdir(pDir))
        pvNames->push_back(pEntry->d_name);
    closedir(pDir);
    return true;
}

} // namespace zsim
