/*
 * StatePlatform.cpp - state folder, locks and atomic replacement: flock
 * and rename on POSIX, LockFileEx and MoveFileEx on Windows.
 *
 * Readers and writers both lock, so that on Windows no reader holds the
 * state file open while a writer replaces it; the lock files themselves
 * are never renamed or removed, so every run locks the same file.
 */
#include "StatePlatform.h"

#include "SimPlatform.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zsim
{

/* A state file is a few lines; anything much larger is not one. */
static const size_t MAX_STATE_BYTES = 1 << 16;

#ifdef _WIN32

/* The wide file functions take a path past MAX_PATH (260) characters
   when it is absolute and begins with \\?\ (\\?\UNC\ for a share). */
static bool LongPath(const std::string &sPath, std::wstring *pwsPath, std::string *psWhy)
{
    std::wstring wsPath = WideText(sPath);
    DWORD dwLength = wsPath.empty() ? 0 : GetFullPathNameW(wsPath.c_str(), 0, NULL, NULL);
    std::wstring wsFull(dwLength, L'\0');
    if (dwLength == 0 ||
        (dwLength = GetFullPathNameW(wsPath.c_str(), dwLength, &wsFull[0], NULL)) == 0 ||
        dwLength >= wsFull.size())
    {
        *psWhy = "cannot create it: " + SystemText(GetLastError());
        return false;
    }
    wsFull.resize(dwLength);
    if (wsFull.compare(0, 4, L"\\\\?\\") == 0)
        *pwsPath = wsFull;
    else if (wsFull.compare(0, 2, L"\\\\") == 0)
        *pwsPath = L"\\\\?\\UNC\\" + wsFull.substr(2);
    else
        *pwsPath = L"\\\\?\\" + wsFull;
    while (pwsPath->size() > 7 && pwsPath->back() == L'\\')
        pwsPath->pop_back();
    return true;
}

static std::wstring PathIn(const StateFolder &folder, const std::string &sName)
{
    return folder.wsPath + L"\\" + WideText(sName);
}

std::string DefaultStateFolder()
{
    std::string sLocal = HostVariable("LOCALAPPDATA");
    if (sLocal.empty())
        return std::string();
    return sLocal + "\\ZorvanSim";
}

/* The per-user application data folder is private already. */
bool OpenStateFolder(const std::string &sPath, bool, StateFolder *pFolder, std::string *psWhy)
{
    std::wstring wsPath;
    if (!LongPath(sPath, &wsPath, psWhy))
        return false;
    /* Each missing folder after the \\?\ prefix; those above the root
       (the drive, the server) fail harmlessly. */
    for (size_t n = 5; n <= wsPath.size(); n++)
    {
        if (n < wsPath.size() && wsPath[n] != L'\\')
            continue;
        if (!CreateDirectoryW(wsPath.substr(0, n).c_str(), NULL) &&
            GetLastError() != ERROR_ALREADY_EXISTS && n == wsPath.size())
        {
            *psWhy = "cannot create it: " + SystemText(GetLastError());
            return false;
        }
    }
    DWORD dwAttributes = GetFileAttributesW(wsPath.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
    {
        *psWhy = "cannot create it: " + SystemText(GetLastError());
        return false;
    }
    if (!(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        *psWhy = "it is not a folder";
        return false;
    }
    pFolder->sPath = sPath;
    pFolder->wsPath = wsPath;
    return true;
}

void CloseStateFolder(StateFolder *pFolder)
{
    pFolder->sPath.clear();
    pFolder->wsPath.clear();
}

bool LockStateFile(const StateFolder &folder, const std::string &sName, bool bExclusive,
                   FileLock *pLock, std::string *psWhy)
{
    std::wstring wsPath = PathIn(folder, sName);
    HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE && !bExclusive)
        hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        DWORD dwError = GetLastError();
        /* Nobody can write a folder in which no lock file can be made. */
        if (!bExclusive && dwError == ERROR_FILE_NOT_FOUND)
            return true;
        *psWhy = "cannot open the lock file " + sName + ": " + SystemText(dwError);
        return false;
    }
    OVERLAPPED overlapped = {};
    if (!LockFileEx(hFile, bExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &overlapped))
    {
        *psWhy = "cannot lock " + sName + ": " + SystemText(GetLastError());
        CloseHandle(hFile);
        return false;
    }
    pLock->hFile = hFile;
    return true;
}

void UnlockStateFile(FileLock *pLock)
{
    if (!pLock->hFile)
        return;
    OVERLAPPED overlapped = {};
    UnlockFileEx((HANDLE)pLock->hFile, 0, 1, 0, &overlapped);
    CloseHandle((HANDLE)pLock->hFile);
    pLock->hFile = nullptr;
}

int ReadStateFile(const StateFolder &folder, const std::string &sName, std::string *psText,
                  std::string *psWhy)
{
    HANDLE hFile = CreateFileW(PathIn(folder, sName).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_NOT_FOUND)
            return 0;
        *psWhy = "cannot open it: " + SystemText(dwError);
        return -1;
    }
    psText->clear();
    char abyChunk[4096];
    DWORD dwRead = 0;
    bool bGood;
    while ((bGood = ReadFile(hFile, abyChunk, sizeof abyChunk, &dwRead, NULL) != 0) && dwRead > 0 &&
           psText->size() <= MAX_STATE_BYTES)
        psText->append(abyChunk, dwRead);
    DWORD dwError = GetLastError();
    CloseHandle(hFile);
    if (!bGood)
    {
        *psWhy = "cannot read it: " + SystemText(dwError);
        return -1;
    }
    return 1;
}

bool ReplaceStateFile(const StateFolder &folder, const std::string &sName,
                      const std::string &sTempName, const std::string &sText, bool bDieBeforeRename,
                      std::string *psWhy)
{
    std::wstring wsTemp = PathIn(folder, sTempName);
    HANDLE hFile = CreateFileW(wsTemp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        *psWhy = "cannot create " + sTempName + ": " + SystemText(GetLastError());
        return false;
    }
    DWORD dwWritten = 0;
    bool bWritten = WriteFile(hFile, sText.data(), (DWORD)sText.size(), &dwWritten, NULL) &&
                    dwWritten == sText.size();
    DWORD dwError = GetLastError();
    if (!CloseHandle(hFile) && bWritten)
    {
        bWritten = false;
        dwError = GetLastError();
    }
    if (!bWritten)
    {
        *psWhy = "cannot write " + sTempName + ": " + SystemText(dwError);
        DeleteFileW(wsTemp.c_str());
        return false;
    }
    if (bDieBeforeRename)
        TerminateProcess(GetCurrentProcess(), 137);
    if (!MoveFileExW(wsTemp.c_str(), PathIn(folder, sName).c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        *psWhy = "cannot rename " + sTempName + " to " + sName + ": " + SystemText(GetLastError());
        DeleteFileW(wsTemp.c_str());
        return false;
    }
    return true;
}

bool RemoveStateFile(const StateFolder &folder, const std::string &sName, std::string *psWhy)
{
    if (DeleteFileW(PathIn(folder, sName).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;
    *psWhy = "cannot remove " + sName + ": " + SystemText(GetLastError());
    return false;
}

bool ListStateFolder(const StateFolder &folder, std::vector<std::string> *pvNames,
                     std::string *psWhy)
{
    WIN32_FIND_DATAW find;
    HANDLE hFind = FindFirstFileW(PathIn(folder, "*").c_str(), &find);
    if (hFind == INVALID_HANDLE_VALUE)
    {
        *psWhy = "cannot list it: " + SystemText(GetLastError());
        return false;
    }
    do
        pvNames->push_back(Utf8Text(find.cFileName));
    while (FindNextFileW(hFind, &find));
    FindClose(hFind);
    return true;
}

#else

static std::string ErrnoText(int nError)
{
    return strerror(nError);
}

std::string DefaultStateFolder()
{
    const char *szRuntime = getenv("XDG_RUNTIME_DIR");
    if (szRuntime && *szRuntime)
        return std::string(szRuntime) + "/zorvan-sim";
    return "/tmp/zorvan-sim-" + std::to_string((unsigned long)geteuid());
}

/* Each missing folder of the path made with mode 0700. */
static bool MakeFolders(const std::string &sPath, std::string *psWhy)
{
    for (size_t n = 1; n <= sPath.size(); n++)
    {
        if (n < sPath.size() && sPath[n] != '/')
            continue;
        if (mkdir(sPath.substr(0, n).c_str(), 0700) != 0 && errno != EEXIST && n == sPath.size())
        {
            *psWhy = "cannot create it: " + ErrnoText(errno);
            return false;
        }
    }
    return true;
}

static std::string PrivateFolderProblem(const std::string &sPath, int fd)
{
    struct stat info;
    if (fd < 0)
    {
        int nError = errno;
        if (lstat(sPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            return "it is a symbolic link";
        if (nError == ENOTDIR)
            return "it is not a folder";
        return "cannot open it: " + ErrnoText(nError);
    }
    if (fstat(fd, &info) != 0)
        return "cannot examine it: " + ErrnoText(errno);
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    if (info.st_uid != geteuid())
        return "it belongs to user " + std::to_string((unsigned long)info.st_uid) +
               ", not to user " + std::to_string((unsigned long)geteuid());
    if (info.st_mode & 077)
    {
        char szMode[16];
        snprintf(szMode, sizeof szMode, "%04o", (unsigned)(info.st_mode & 07777));
        return std::string("it is open to other users (mode ") + szMode + ")";
    }
    return std::string();
}

bool OpenStateFolder(const std::string &sPath, bool bPrivate, StateFolder *pFolder,
                     std::string *psWhy)
{
    int nFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (bPrivate ? O_NOFOLLOW : 0);
    int fd = open(sPath.c_str(), nFlags);
    if (fd < 0 && errno == ENOENT)
    {
        if (!MakeFolders(sPath, psWhy))
            return false;
        fd = open(sPath.c_str(), nFlags);
    }
    std::string sProblem;
    if (bPrivate)
        sProblem = PrivateFolderProblem(sPath, fd);
    else if (fd < 0)
        sProblem = errno == ENOTDIR ? "it is not a folder" : "cannot open it: " + ErrnoText(errno);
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

bool LockStateFile(const StateFolder &folder, const std::string &sName, bool bExclusive,
                   FileLock *pLock, std::string *psWhy)
{
    int fd = openat(folder.fd, sName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && !bExclusive && (errno == EACCES || errno == EROFS))
    {
        fd = openat(folder.fd, sName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        /* Nobody can write a folder in which no lock file can be made. */
        if (fd < 0 && errno == ENOENT)
            return true;
    }
    if (fd < 0)
    {
        *psWhy = "cannot open the lock file " + sName + ": " + ErrnoText(errno);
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
    int fd = openat(folder.fd, sName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return 0;
        *psWhy = "cannot open it: " + ErrnoText(errno);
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

static bool WriteAll(int fd, const std::string &sText)
{
    size_t nDone = 0;
    while (nDone < sText.size())
    {
        ssize_t nWritten = write(fd, sText.data() + nDone, sText.size() - nDone);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
        {
            if (nWritten == 0)
                errno = ENOSPC;
            return false;
        }
        nDone += (size_t)nWritten;
    }
    return true;
}

bool ReplaceStateFile(const StateFolder &folder, const std::string &sName,
                      const std::string &sTempName, const std::string &sText, bool bDieBeforeRename,
                      std::string *psWhy)
{
    int fd = openat(folder.fd, sTempName.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        *psWhy = "cannot create " + sTempName + ": " + ErrnoText(errno);
        return false;
    }
    bool bWritten = WriteAll(fd, sText);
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

#endif

} // namespace zsim
