/*
 * TracerWindows.cpp - the tracing library's host pieces on Windows.
 *
 * The program in traced\ loads the tracing ZORVAN.dll from its own
 * folder; the maker's ZORVAN.dll is then searched for where Windows would
 * find it for a program elsewhere: the system folders, then PATH. The
 * tracing library's own folder and the current folder are left out, as
 * they would find the tracing library again, and so is any tracing
 * library found on the way (another zip's traced\ folder, a copy).
 */
#include "TracerPlatform.h"

#include "Escape.h"
#include "HeldWrite.h"
#include "WinText.h"

#include <stdlib.h>
#include <string.h>

#include <windows.h>

#if defined(__i386__)
#include "ConventionProbe.h"
#endif

namespace ztracer
{

/* The folder's full form without a trailing backslash, for comparing. */
static std::string FullFolder(const std::string &sFolder)
{
    char szFull[MAX_PATH];
    DWORD nLength = GetFullPathNameA(sFolder.c_str(), sizeof szFull, szFull, NULL);
    // On success the length leaves out the NUL; when the buffer is too small it is the size
    // needed, and the buffer holds no usable path. The folder then stays as given.
    if (nLength == 0 || nLength >= sizeof szFull)
        return sFolder;
    std::string s = szFull;
    while (s.size() > 3 && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

/* Why sPath is no file to load: not a file on disk (a pipe, a device), or
   one that cannot be opened at once. Empty when it is one. */
static std::string NotALibraryFile(const std::string &sPath)
{
    HANDLE hFile = CreateFileA(sPath.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return WindowsErrorText(GetLastError());
    DWORD dwType = GetFileType(hFile);
    CloseHandle(hFile);
    if (dwType == FILE_TYPE_DISK)
        return std::string();
    return dwType == FILE_TYPE_CHAR ? "it is a character device, not a library file"
                                    : "it is a pipe or device, not a library file";
}

static HMODULE LoadByPath(const std::string &sPath, std::string *psReason)
{
    *psReason = NotALibraryFile(sPath);
    if (!psReason->empty())
        return NULL;
    /* Its own dependencies are searched from its folder. */
    HMODULE hLibrary = LoadLibraryExA(sPath.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!hLibrary)
    {
        *psReason = WindowsErrorText(GetLastError());
        return NULL;
    }
    /* Looked up in the loaded module itself: a copy of this library, or
       another zip's, is found too. */
    if (GetProcAddress(hLibrary, ZORVAN_TRACER_MARK))
    {
        FreeLibrary(hLibrary);
        *psReason = "it is a tracing library, not the maker's";
        return NULL;
    }
    return hLibrary;
}

void *LoadMakerLibrary(const char *szPath, std::string *psPath, Pieces *pWhy)
{
    std::string sReason;
    if (szPath)
    {
        *psPath = szPath;
        HMODULE hLibrary = LoadByPath(szPath, &sReason);
        if (!hLibrary)
            *pWhy = {"cannot load ", szPath, ": " + sReason};
        return (void *)hLibrary;
    }
    HMODULE hSelf = NULL;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       (LPCSTR)&LoadMakerLibrary, &hSelf);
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
    /* "cannot load "A": why; "B": why" for the candidates that failed. */
    Pieces tried = {"cannot load "};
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
        HMODULE hLibrary = LoadByPath(sCandidate, &sReason);
        if (hLibrary)
            return (void *)hLibrary;
        if (tried.size() > 1)
            tried.back() += "; ";
        tried.push_back(sCandidate);
        tried.push_back(": " + sReason);
    }
    if (tried.size() > 1)
        *pWhy = tried;
    else
        *pWhy = {"no ZORVAN.dll in the system folders or on PATH to pass the calls to; "
                 "ZORVAN_TRACE_LIBRARY can name one"};
    psPath->clear();
    return nullptr;
}

void *FindMakerFunction(void *pLibrary, const char *szName)
{
    // Export names are matched exactly, including case. A null result is how the caller learns
    // that a function is missing.
    return (void *)GetProcAddress((HMODULE)pLibrary, szName);
}

void AddLibraryCode(const void *pFunction, std::vector<CodeRange> *pCode)
{
    HMODULE hModule = NULL;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            (LPCSTR)pFunction, &hModule))
        return;
    const BYTE *pBase = (const BYTE *)hModule;
    const IMAGE_NT_HEADERS *pHeaders =
        (const IMAGE_NT_HEADERS *)(pBase + ((const IMAGE_DOS_HEADER *)pBase)->e_lfanew);
    pCode->push_back({(uintptr_t)pBase, (uintptr_t)pBase + pHeaders->OptionalHeader.SizeOfImage});
}

int CallMakerInitialize(InitializeFn pfn, int nSlot, short *pnHandle, short *pnStatus,
                        Pieces *pWrong)
{
#if defined(__i386__)
    /* The probe gives the bytes of arguments left, not the function's
       result, which no caller reads. */
    int nLeft = CallCountingArguments(pfn, nSlot, pnHandle, pnStatus);
    if (nLeft == OWN_ARGUMENTS_LEFT)
        return 0;
    std::string sOwn = std::string(", this one ") + ConventionName(OWN_ARGUMENTS_LEFT) + ": ";
    if (ZipOfConvention(nLeft))
        *pWrong = {std::string("ZORVAN.dll has ") + ConventionName(nLeft) + " functions" + sOwn +
                   "use traced\\ of " + ZipOfConvention(nLeft)};
    else
        *pWrong = {std::string("ZORVAN.dll has functions of ") + ConventionName(nLeft) + sOwn +
                   "use a build for its convention"};
    return 0;
#else
    (void)pWrong;
    return pfn(nSlot, pnHandle, pnStatus);
#endif
}

void Warn(const std::string &sText)
{
    std::string sLine = EscapedText(sText, ESCAPE_LINE) + "\r\n";
    HANDLE hError = GetStdHandle(STD_ERROR_HANDLE);
    if (hError != NULL && hError != INVALID_HANDLE_VALUE)
        WriteHeld((HeldFile)hError, sLine.data(), sLine.size());
}

unsigned long CurrentThread()
{
    return (unsigned long)GetCurrentThreadId();
}

} // namespace ztracer
