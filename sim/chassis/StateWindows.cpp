/*
 * StateWindows.cpp - the state folder, locks and atomic replacement on
 * Windows: the wide file functions on \\?\ paths, LockFileEx and
 * MoveFileEx.
 *
 * Readers and writers both lock, so that no reader holds the state file
 * open while a writer replaces it; the lock files themselves are never
 * renamed or removed, so every run locks the same file.
 */
#include "StatePlatform.h"

#include "SimPlatform.h"
#include "HeldWrite.h"
#include "WinText.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

namespace zsim
{

/* A state file is a few lines; anything much larger is not one. */
static const size_t MAX_STATE_BYTES = 1 << 16;

/* The wide file functions take a path past MAX_PATH (260) characters
   when it is absolute and begins with \\?\ (\\?\UNC\ for a share). */
static bool LongPath(const std::string &sPath, std::wstring *pwsPath, std::string *psWhy)
{
    std::wstring wsPath = WideText(sPath);
    // The first call, without a buffer, returns the size needed with the closing NUL, the second
    // the length without it: C:\sim gives 7, then 6. A second result not below the buffer's size
    // means the path did not fit and counts as a failure, as does an empty sPath, which leaves
    // dwLength at 0.
    DWORD dwLength = wsPath.empty() ? 0 : GetFullPathNameW(wsPath.c_str(), 0, NULL, NULL);
    std::wstring wsFull(dwLength, L'\0');
    if (dwLength == 0 ||
        (dwLength = GetFullPathNameW(wsPath.c_str(), dwLength, &wsFull[0], NULL)) == 0 ||
        dwLength >= wsFull.size())
    {
        *psWhy = "cannot be created: " + WindowsErrorText(GetLastError());
        return false;
    }
    wsFull.resize(dwLength);
    // The order of the tests matters: a path that already has the prefix also begins with two
    // backslashes and would otherwise be taken for a share. \\server\share becomes
    // \\?\UNC\server\share.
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
        // A prefix is tried where a backslash follows it and at the full length: for \\?\C:\a\b
        // these are \\?\C:, \\?\C:\a and the whole path, at n = 6, 8 and 10.
        if (n < wsPath.size() && wsPath[n] != L'\\')
            continue;
        // Only the failure of the last, complete path ends the call. A parent that could not be
        // made shows up there anyway, because its child cannot be made either.
        if (!CreateDirectoryW(wsPath.substr(0, n).c_str(), NULL) &&
            GetLastError() != ERROR_ALREADY_EXISTS && n == wsPath.size())
        {
            *psWhy = "cannot be created: " + WindowsErrorText(GetLastError());
            return false;
        }
    }
    // CreateDirectoryW reports ERROR_ALREADY_EXISTS for a file of that name too, so the attributes
    // decide whether a folder is really there.
    DWORD dwAttributes = GetFileAttributesW(wsPath.c_str());
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
    {
        *psWhy = "cannot be created: " + WindowsErrorText(GetLastError());
        return false;
    }
    if (!(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        *psWhy = "is not a folder";
        return false;
    }
    // The folder is filled in only after the last check; a refusal leaves *pFolder as the caller
    // passed it.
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
    // Sharing for reading and writing lets other processes open the lock file meanwhile, so that
    // they queue in LockFileEx instead of failing here with a sharing violation.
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
        *psWhy = "cannot open the lock file " + sName + ": " + WindowsErrorText(dwError);
        return false;
    }
    // The zeroed OVERLAPPED places the lock at offset 0, one byte long. The file may be empty,
    // since Windows locks ranges past a file's end. Without LOCKFILE_FAIL_IMMEDIATELY the call
    // waits for its turn.
    OVERLAPPED overlapped = {};
    if (!LockFileEx(hFile, bExclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &overlapped))
    {
        *psWhy = "cannot lock " + sName + ": " + WindowsErrorText(GetLastError());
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
    // The range must match the one locked. A reader that went on without a lock file has a null
    // handle and never gets here.
    UnlockFileEx((HANDLE)pLock->hFile, 0, 1, 0, &overlapped);
    CloseHandle((HANDLE)pLock->hFile);
    pLock->hFile = nullptr;
}

int ReadStateFile(const StateFolder &folder, const std::string &sName, std::string *psText,
                  std::string *psWhy)
{
    // This handle does not share deletion, so a MoveFileExW over the file would fail while it is
    // open. The caller therefore holds the shared lock around the read.
    HANDLE hFile = CreateFileW(PathIn(folder, sName).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        DWORD dwError = GetLastError();
        if (dwError == ERROR_FILE_NOT_FOUND)
            return 0;
        *psWhy = "cannot open it: " + WindowsErrorText(dwError);
        return -1;
    }
    psText->clear();
    char abyChunk[4096];
    DWORD dwRead = 0;
    bool bGood;
    // A successful read of 0 bytes is the end of the file. The size test stops an oversized file
    // soon after the limit: one of 70000 bytes comes back as 69632 bytes, with result 1, and
    // judging the text is left to the caller.
    while ((bGood = ReadFile(hFile, abyChunk, sizeof abyChunk, &dwRead, NULL) != 0) && dwRead > 0 &&
           psText->size() <= MAX_STATE_BYTES)
        psText->append(abyChunk, dwRead);
    // Saved before CloseHandle, which may change the thread's last error.
    DWORD dwError = GetLastError();
    CloseHandle(hFile);
    if (!bGood)
    {
        *psWhy = "cannot read it: " + WindowsErrorText(dwError);
        return -1;
    }
    return 1;
}

bool ReplaceStateFile(const StateFolder &folder, const std::string &sName,
                      const std::string &sTempName, const std::string &sText, bool bDieBeforeRename,
                      std::string *psWhy)
{
    std::wstring wsTemp = PathIn(folder, sTempName);
    // CREATE_ALWAYS empties a temporary file left by a process that ended before its rename; share
    // mode 0 keeps others from opening it half written.
    HANDLE hFile = CreateFileW(wsTemp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        *psWhy = "cannot create " + sTempName + ": " + WindowsErrorText(GetLastError());
        return false;
    }
    bool bWritten = WriteHeld((HeldFile)hFile, sText.data(), sText.size());
    DWORD dwError = GetLastError();
    // A failed close counts as a failed write, but the error of an earlier failed write is kept,
    // being the first cause.
    if (!CloseHandle(hFile) && bWritten)
    {
        bWritten = false;
        dwError = GetLastError();
    }
    if (!bWritten)
    {
        *psWhy = "cannot write " + sTempName + ": " + WindowsErrorText(dwError);
        DeleteFileW(wsTemp.c_str());
        return false;
    }
    // TerminateProcess runs no destructors or exit handlers, so the finished temporary file stays
    // beside the unchanged sName.
    if (bDieBeforeRename)
        TerminateProcess(GetCurrentProcess(), 137);
    // Both names are in the same folder, so the move is a rename on one volume and copies no data.
    if (!MoveFileExW(wsTemp.c_str(), PathIn(folder, sName).c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        *psWhy =
            "cannot rename " + sTempName + " to " + sName + ": " + WindowsErrorText(GetLastError());
        DeleteFileW(wsTemp.c_str());
        return false;
    }
    return true;
}

bool RemoveStateFile(const StateFolder &folder, const std::string &sName, std::string *psWhy)
{
    if (DeleteFileW(PathIn(folder, sName).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return true;
    *psWhy = "cannot remove " + sName + ": " + WindowsErrorText(GetLastError());
    return false;
}

bool ListStateFolder(const StateFolder &folder, std::vector<std::string> *pvNames,
                     std::string *psWhy)
{
    WIN32_FIND_DATAW find;
    HANDLE hFind = FindFirstFileW(PathIn(folder, "*").c_str(), &find);
    if (hFind == INVALID_HANDLE_VALUE)
    {
        *psWhy = "cannot list it: " + WindowsErrorText(GetLastError());
        return false;
    }
    // FindFirstFileW has already delivered an entry, hence the test at the end. The names include
    // . and .. and subfolders, and are appended to what *pvNames holds, so the caller has to pick
    // out its own.
    do
        pvNames->push_back(Utf8Text(find.cFileName));
    while (FindNextFileW(hFind, &find));
    FindClose(hFind);
    return true;
}

} // namespace zsim
