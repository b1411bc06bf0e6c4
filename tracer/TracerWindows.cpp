/*
 * TracerWindows.cpp - the tracing library's host pieces on Windows.
 *
 * The program in traced\ loads the tracing ZORVAN.dll from its own
 * folder; the maker's ZORVAN.dll is then searched for where Windows would
 * find it for a program elsewhere: the system folders, then PATH. The
 * tracing library's own folder and the current folder are left out, as
 * they would find the tracing library again.
 */
#include "TracerPlatform.h"

#include "Escape.h"
#include "HeldWrite.h"
#include "WinText.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include <windows.h>

namespace ztracer
{

/* The folder's full form without a trailing backslash, for comparing. */
static std::string FullFolder(const std::string &sFolder)
{
    char szFull[MAX_PATH];
    DWORD nLength = GetFullPathNameA(sFolder.c_str(), sizeof szFull, szFull, NULL);
    if (nLength == 0 || nLength >= sizeof szFull)
        return sFolder;
    std::string s = szFull;
    while (s.size() > 3 && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

static HMODULE OwnModule(const void *pSelf)
{
    HMODULE hSelf = NULL;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)pSelf, &hSelf);
    return hSelf;
}

static HMODULE LoadByPath(const std::string &sPath, HMODULE hSelf, std::string *psReason)
{
    /* Its own dependencies are searched from its folder. */
    HMODULE hLibrary = LoadLibraryExA(sPath.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!hLibrary)
    {
        *psReason = WindowsErrorText(GetLastError());
        return NULL;
    }
    if (hLibrary == hSelf)
    {
        FreeLibrary(hLibrary);
        *psReason = "it is the tracing library itself";
        return NULL;
    }
    return hLibrary;
}

void *LoadMakerLibrary(const char *szPath, const void *pSelf, std::string *psPath,
                       std::string *psReason)
{
    HMODULE hSelf = OwnModule(pSelf);
    if (szPath)
    {
        *psPath = szPath;
        return (void *)LoadByPath(szPath, hSelf, psReason);
    }
    char szFolder[MAX_PATH];
    std::string sOwn, sCurrent;
    DWORD nLength = GetModuleFileNameA(hSelf, szFolder, sizeof szFolder);
    if (nLength > 0 && nLength < sizeof szFolder)
    {
        std::string s(szFolder, nLength);
        sOwn = FullFolder(s.substr(0, s.find_last_of("\\/") + 1));
    }
    nLength = GetCurrentDirectoryA(sizeof szFolder, szFolder);
    if (nLength > 0 && nLength < sizeof szFolder)
        sCurrent = FullFolder(szFolder);

    std::vector<std::string> asFolders;
    if (GetSystemDirectoryA(szFolder, sizeof szFolder) > 0)
        asFolders.push_back(szFolder);
    if (GetWindowsDirectoryA(szFolder, sizeof szFolder) > 0)
        asFolders.push_back(szFolder);
    const char *szSearch = getenv("PATH");
    for (const char *p = szSearch ? szSearch : ""; *p;)
    {
        const char *pEnd = strchr(p, ';');
        size_t nItem = pEnd ? (size_t)(pEnd - p) : strlen(p);
        std::string sItem(p, nItem);
        if (sItem.size() >= 2 && sItem.front() == '"' && sItem.back() == '"')
            sItem = sItem.substr(1, sItem.size() - 2);
        if (!sItem.empty())
            asFolders.push_back(sItem);
        p += nItem;
        if (*p == ';')
            p++;
    }
    std::string sTried;
    for (const std::string &sFolder : asFolders)
    {
        std::string sFull = FullFolder(sFolder);
        if (_stricmp(sFull.c_str(), sOwn.c_str()) == 0 ||
            _stricmp(sFull.c_str(), sCurrent.c_str()) == 0)
            continue;
        std::string sCandidate = sFull + "\\ZORVAN.dll";
        DWORD dwAttributes = GetFileAttributesA(sCandidate.c_str());
        if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        *psPath = sCandidate;
        HMODULE hLibrary = LoadByPath(sCandidate, hSelf, psReason);
        if (hLibrary)
            return (void *)hLibrary;
        sTried += (sTried.empty() ? "" : "; ") + sCandidate + ": " + *psReason;
    }
    *psReason = sTried.empty() ? "no ZORVAN.dll in the system folders or on PATH (the tracing "
                                 "library's own folder and the current folder left out); "
                                 "ZORVAN_TRACE_LIBRARY can name it"
                               : sTried;
    psPath->clear();
    return nullptr;
}

void *FindMakerFunction(void *pLibrary, const char *szName)
{
    return (void *)GetProcAddress((HMODULE)pLibrary, szName);
}

Output OpenOutput(const char *szPath, std::string *psReason)
{
    if (strcmp(szPath, "-") == 0)
        return (Output)GetStdHandle(STD_ERROR_HANDLE);
    /* FILE_APPEND_DATA alone: each write goes to the end as one piece,
       also while other processes append. */
    HANDLE hFile = CreateFileA(szPath, FILE_APPEND_DATA | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        *psReason = WindowsErrorText(GetLastError());
        return NO_OUTPUT;
    }
    return (Output)hFile;
}

bool WriteOutput(Output out, const std::string &sText, std::string *psReason)
{
    if (WriteHeld(out, sText.data(), sText.size()))
        return true;
    *psReason = WindowsErrorText(GetLastError());
    return false;
}

void CloseOutput(Output out)
{
    if (out != NO_OUTPUT && (HANDLE)out != GetStdHandle(STD_ERROR_HANDLE))
        CloseHandle((HANDLE)out);
}

void Warn(const std::string &sText)
{
    std::string sReason;
    HANDLE hError = GetStdHandle(STD_ERROR_HANDLE);
    if (hError != NULL && hError != INVALID_HANDLE_VALUE)
        WriteOutput((Output)hError, EscapedText(sText, ESCAPE_LINE) + "\r\n", &sReason);
}

unsigned long CurrentThread()
{
    return (unsigned long)GetCurrentThreadId();
}

} // namespace ztracer
