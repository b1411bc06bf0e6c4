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
    // With no buffer the call returns the size needed, counting the final null; with a buffer it
    // returns the length without it. A second result that is not below the buffer size therefore
    // means the path did not fit.
    DWORD dwLength = wsPath.empty() ? 0 : GetFullPathNameW(wsPath.c_str(), 0, NULL, NULL);
    std::wstring wsFull(dwLength, L'\0');
    if (dwLength == 0 ||
        (dwLength = GetFullPathNameW(wsPath.c_str(), dwLength, &wsFull[0], NULL)) == 0 ||
        dwLength >= wsFull.size())
    {
        *psWhy = "cannot be created: " + SystemText(GetLastError());
        return false;
    }
    wsFull.resize(dwLength);
    // C:\a becomes \\?\C:\a and \\srv\share becomes \\?\UNC\srv\share; a path that has the prefix
    // already is kept.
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

// Without LOCALAPPDATA there is no default, and the result is empty.
std::string DefaultStateFolder(std::string *)
{
    std::string sLocal = HostVariable("LOCALAPPDATA");
    if (sLocal.empty())
        return std::string();
    return sLocal + "\\ZorvanSim";
}

/* The per-user application data folder is private already; missing
   parents are made for any folder. */
bool OpenStateFolder(const std::string &sPath, bool, StateFolder *pFolder, std::string *psWhy,
                     bool *pbChmod)
{
    *pbChmod = false;
    std::wstring wsPath;
    if (!LongPath(sPath, &wsPath, psWhy))
        return false;
    /* Each missing folder after the \\?\ prefix; those above the root
       (the drive, the server) fail harmlessly. */
    for (size_t n = 5; n <= wsPath.size(); n++)
    {
        // Stops at each backslash and at the end: for \\?\C:\a\b it tries \\?\C:, then \\?\C:\a,
        // then the whole path. Only a failure on the whole path is reported, since an earlier one
        // that matters makes the last one fail too.
        if (n < wsPath.size() && wsPath[n] != L'\\')
            continue;
        if (!CreateDirectoryW(wsPath.substr(0, n).c_str(), NULL) &&
            GetLastError() != ERROR_ALREADY_EXISTS && n == wsPath.size())
        {
            *psWhy = "cannot be created: " + SystemText(GetLastError());
            return false;
        }
    }
    // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the attributes decide
    // whether this is a folder.
    DWORD dwAttributes = GetFileAttributesW(wsPath.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
    {
        *psWhy = "cannot be created: " + SystemText(GetLastError());
        return false;
    }
    if (!(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        *psWhy = "is not a folder";
        return false;
    }
    pFolder->sPath = sPath;
    pFolder->wsPath = wsPath;
    return true;
}

// No handle to the folder is held here, so forgetting the paths is all there is to do.
void CloseStateFolder(StateFolder *pFolder)
{
    pFolder->sPath.clear();
    pFolder->wsPath.clear();
}

// Waits until the lock is free. A shared lock on a missing lock file succeeds without setting
// pLock, so the caller must pass it in empty for UnlockStateFile to skip it.
bool LockStateFile(const StateFolder &folder, const std::string &sName, bool bExclusive,
                   FileLock *pLock, std::string *psWhy)
{
    std::wstring wsPath = PathIn(folder, sName);
    HANDLE hFile =
        CreateFileW(wsPath.c_str(), bExclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                    bExclusive ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        DWORD dwError = GetLastError();
        /* No lock file: nobody has changed the board yet. */
        if (!bExclusive && dwError == ERROR_FILE_NOT_FOUND)
            return true;
        *psWhy = "cannot open the lock file " + sName + ": " + SystemText(dwError);
        return false;
    }
    OVERLAPPED overlapped = {};
    // The lock covers one byte at offset 0, which may lie past the end of an empty file.
    // UnlockStateFile must name the same range.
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
    // Cleared so that a second unlock does nothing.
    pLock->hFile = nullptr;
}

// Returns 1 when the file was read, 0 when it does not exist and -1 on failure, with the reason in
// psWhy. psText is changed only once the file is open.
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
    // The size is tested before each append, so a file past the limit is cut off rather than read
    // whole: the text can reach 65536 + 4096 bytes, and the result is still 1.
    while ((bGood = ReadFile(hFile, abyChunk, sizeof abyChunk, &dwRead, NULL) != 0) && dwRead > 0 &&
           psText->size() <= MAX_STATE_BYTES)
        psText->append(abyChunk, dwRead);
    // Taken before CloseHandle, which may replace the error of the failed read.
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
    // CREATE_ALWAYS empties a temporary file that an earlier run left behind.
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
    // The handle must be closed before the rename, as it was opened without sharing. A failed
    // close counts as a failed write, but does not hide the error of a write that had failed
    // before it.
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
    // Ends the process at the point where the temporary file is complete and the state file still
    // has its old text; no cleanup runs, so both files stay.
    if (bDieBeforeRename)
        TerminateProcess(GetCurrentProcess(), 137);
    // Both names lie in the same folder, so this is a rename within one volume and not a copy.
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
    // A file that is already gone counts as removed.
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
    // Names are added to what pvNames holds. Subfolders are listed like files, and "." and ".."
    // can be among them, so the caller has to pick out the names it knows.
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
    // Any permission bit for the group or others is refused: 0755 & 077 leaves 055, while 0700
    // leaves 0. pbChmod is set only here, after the type and owner have passed, so it tells the
    // caller that the mode alone is the problem.
    if (info.st_mode & 077)
    {
        char szMode[16];
        snprintf(szMode, sizeof szMode, "%04o", (unsigned)(info.st_mode & 07777));
        *pbChmod = true;
        return std::string("is open to other users (mode ") + szMode + ")";
    }
    return std::string();
}

// Uses XDG_RUNTIME_DIR when it names a private folder of the user's, else a folder in /tmp with
// the user's number in its name. When the variable is set but refused, psNote says why; when it is
// unset or empty, psNote is left alone.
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
        // Each branch above has assigned the note, so an empty one here means that the folder
        // passed every test.
        if (psNote->empty())
            return std::string(szRuntime) + "/zorvan-sim";
    }
    return "/tmp/zorvan-sim-" + std::to_string((unsigned long)geteuid());
}

/* Each missing parent folder of the path made with mode 0700. */
static void MakeParents(const std::string &sPath)
{
    // Starts at 1 to skip the root: /a/b/c makes /a and /a/b, and leaves the last folder to the
    // caller. Results are ignored because existing parents fail as well, and a parent that is
    // really missing makes the caller's own mkdir fail.
    for (size_t n = 1; n < sPath.size(); n++)
        if (sPath[n] == '/')
            mkdir(sPath.substr(0, n).c_str(), 0700);
}

static std::string UnopenedFolderProblem(const std::string &sPath, int nError, bool *pbChmod)
{
    struct stat info;
    // lstat looks at the link itself. The link test must come before the ENOTDIR one, since
    // opening a link with O_DIRECTORY and O_NOFOLLOW can give ENOTDIR too.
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
    // O_NOFOLLOW refuses a symbolic link only as the last part of the path; links among the
    // parents are still followed.
    const int nFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    int fd = open(sPath.c_str(), nFlags);
    if (fd < 0 && errno == ENOENT)
    {
        if (bParents)
            MakeParents(sPath);
        // EEXIST is no failure: another process may have made the folder since the open. Whatever
        // is there now is opened and examined like a folder that existed from the start.
        if (mkdir(sPath.c_str(), 0700) != 0 && errno != EEXIST)
        {
            *psWhy = "cannot be created: " + ErrnoText(errno);
            return false;
        }
        fd = open(sPath.c_str(), nFlags);
    }
    // A negative descriptor passes through with errno unchanged, so the message below still gives
    // the reason of the failed open.
    fd = AboveStandardStreams(fd);
    struct stat info;
    std::string sProblem;
    if (fd < 0)
        sProblem = UnopenedFolderProblem(sPath, errno, pbChmod);
    else if (fstat(fd, &info) != 0)
        sProblem = "cannot be examined: " + ErrnoText(errno);
    else
        sProblem = FolderProblem(info, pbChmod);
    // The checks ran on the open descriptor and not on the path, so the folder examined is the
    // very one that later calls use, even if the path is renamed or replaced in between.
    if (!sProblem.empty())
    {
        if (fd >= 0)
            close(fd);
        *psWhy = sProblem;
        return false;
    }
    pFolder->sPath = sPath;
    // The folder owns the descriptor from here until CloseStateFolder; the other functions open,
    // rename and remove relative to it.
    pFolder->fd = fd;
    return true;
}

void CloseStateFolder(StateFolder *pFolder)
{
    if (pFolder->fd >= 0)
        close(pFolder->fd);
    // Marks the folder closed, so that a second call cannot close a descriptor that has since been
    // given to something else.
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
        // The open fails for a symbolic link, a socket or a FIFO without a reader, and its errno
        // says little about the cause, so the kind of file is looked up. ENOENT needs no lookup,
        // and nError keeps the open's own reason across it.
        if (nError != ENOENT &&
            fstatat(folder.fd, sName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(info.st_mode))
            *psKind = std::string("it is ") + FileKind(info.st_mode) + ", not a regular file";
        errno = nError;
        return -1;
    }
    fd = AboveStandardStreams(fd);
    // Some other kinds do open, such as a FIFO for reading, so the type is checked again on the
    // descriptor.
    if (fd >= 0 && fstat(fd, &info) == 0 && !S_ISREG(info.st_mode))
    {
        *psKind = std::string("it is ") + FileKind(info.st_mode) + ", not a regular file";
        close(fd);
        // A definite value, because callers take ENOENT to mean that the file is missing and an
        // old errno could still hold it.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

static std::string OpenFailure(const std::string &sKind, int nError)
{
    return sKind.empty() ? ErrnoText(nError) : sKind;
}

// Waits until the lock is free. As only an exclusive lock creates the file, a reader may find none
// and then succeeds without setting pLock, which must come in with fd at -1 for UnlockStateFile to
// skip it.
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
    // A signal can interrupt the wait, which then starts again.
    while ((nResult = flock(fd, bExclusive ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR)
    {
    }
    if (nResult != 0)
    {
        *psWhy = "cannot lock " + sName + ": " + ErrnoText(errno);
        close(fd);
        return false;
    }
    // The descriptor holds the lock, so it stays open until UnlockStateFile.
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

// Returns 1 when the file was read, 0 when it does not exist and -1 on failure, with the reason in
// psWhy. psText is changed only once the file is open.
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
    // The size is tested before each read, so the text can pass the limit by up to one chunk,
    // 65536 + 4096 bytes at most, and the rest is not read. An interrupted read appends nothing
    // and is repeated.
    while (psText->size() <= MAX_STATE_BYTES &&
           ((nRead = read(fd, abyChunk, sizeof abyChunk)) > 0 || (nRead < 0 && errno == EINTR)))
        if (nRead > 0)
            psText->append(abyChunk, (size_t)nRead);
    int nError = errno;
    // A loop that ended at the size limit is not a failure; otherwise the last read decides, 0 for
    // the end of the file and below 0 for an error.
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
        // A partial write goes on from nDone: after 100 of 300 bytes, the next call offers the
        // remaining 200.
        long nWritten = WriteHoldingSignals(fd, sText.data() + nDone, sText.size() - nDone);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
        {
            // A write of 0 bytes sets no errno, so one is chosen here for the caller's message.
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
    std::string sKind;
    // O_TRUNC empties a temporary file that an earlier run left behind.
    int fd = OpenRegular(folder, sTempName, O_WRONLY | O_CREAT | O_TRUNC, &sKind);
    if (fd < 0)
    {
        *psWhy = "cannot create " + sTempName + ": " + OpenFailure(sKind, errno);
        return false;
    }
    bool bWritten = WriteAll(fd, sText);
    int nError = errno;
    // Some file systems report a write error only at close, so this counts as a failed write. An
    // error from WriteAll is kept, being the earlier cause.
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
    // SIGKILL cannot be caught, so no cleanup runs: the complete temporary file stays beside the
    // old state file.
    if (bDieBeforeRename)
        raise(SIGKILL);
    // The rename swaps the whole text in one step, which is what lets LockStateFile admit a reader
    // without a lock file. On failure the old state file is untouched and the temporary one is
    // removed.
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
    // A file that is already gone counts as removed.
    if (unlinkat(folder.fd, sName.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    *psWhy = "cannot remove " + sName + ": " + ErrnoText(errno);
    return false;
}

bool ListStateFolder(const StateFolder &folder, std::vector<std::string> *pvNames,
                     std::string *psWhy)
{
    // closedir closes the descriptor it was given, so the folder is opened anew instead of passing
    // folder.fd. The new one also has its own read position, and each listing starts at the
    // beginning.
    int fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *pDir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!pDir)
    {
        *psWhy = "cannot list it: " + ErrnoText(errno);
        // Only when fdopendir failed is the descriptor still ours to close; after success it
        // belongs to pDir.
        if (fd >= 0)
            close(fd);
        return false;
    }
    // Names are added to what pvNames holds, in no set order, with "." and ".." and subfolders
    // among them.
    while (struct dirent *pEntry = readdir(pDir))
        pvNames->push_back(pEntry->d_name);
    closedir(pDir);
    return true;
}

#endif

} // namespace zsim
