/*
 * SimWindows.cpp - the host under the simulated board on Windows:
 * VirtualAlloc for board memory, and handles for configuration files;
 * every name through the wide file functions, in UTF-8 in the library's
 * texts.
 */
#include "SimPlatform.h"
#include "HeldWrite.h"
#include "WinText.h"

#include <stdlib.h>

#include <io.h>
#include <windows.h>

namespace zsim
{

/* A sleep ends at a tick of the system's timer, 15.6 ms apart unless a
   program has asked for finer ones. */
const std::chrono::microseconds HOST_SLEEP_OVERSHOOT(16000);

// Gives the simulated board its memory, files, environment values and text conversion on Windows.
// A configuration file passes through OpenHostFile, RegularFileSize, ReadHostFile and
// CloseHostFile, its handle carried as an integer and the text of a failure left in psReason.
// HostVariable converts the name with WideText and the value with Utf8Text.
void *MapHostMemory(size_t qwBytes)
{
    return VirtualAlloc(NULL, qwBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapHostMemory(void *p, size_t)
{
    // MEM_RELEASE takes only a size of 0 and the exact address VirtualAlloc returned, so the
    // caller must first take off any offset it added.
    VirtualFree(p, 0, MEM_RELEASE);
}

std::string FileNameOfPath(const std::string &sPath)
{
    size_t nSeparator = sPath.find_last_of("/\\");
    return nSeparator == std::string::npos ? sPath : sPath.substr(nSeparator + 1);
}

std::string HostVariable(const char *szName)
{
    std::wstring wsName = WideText(szName);
    DWORD dwLength = GetEnvironmentVariableW(wsName.c_str(), NULL, 0);
    if (dwLength == 0)
        return std::string();
    std::wstring wsValue(dwLength, L'\0');
    dwLength = GetEnvironmentVariableW(wsName.c_str(), &wsValue[0], dwLength);
    // The first call counts the terminator and the second does not: "abc" gives 4, then 3, and is
    // cut to 3. A value that grew between the calls returns at least the buffer's size and becomes
    // empty.
    wsValue.resize(dwLength < wsValue.size() ? dwLength : 0);
    return Utf8Text(wsValue.c_str());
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
    // The length includes the terminator, so 1 is an empty text and 0 a failed conversion; both
    // give an empty string.
    if (nLength <= 1)
        return std::string();
    std::string sText((size_t)nLength, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wszText, -1, &sText[0], nLength, NULL, NULL);
    sText.resize((size_t)nLength - 1);
    return sText;
}

void WriteStandardError(const char *pData, size_t nBytes)
{
    _write(2, pData, (unsigned)nBytes);
}

HostFile OpenHostFile(const char *szPath, std::string *psReason)
{
    // Sharing lets other programs write the file while it is open, so its size can change after
    // RegularFileSize has read it.
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        *psReason = WindowsErrorText(GetLastError());
        return NO_HOST_FILE;
    }
    return (HostFile)hFile;
}

FILE_CHECK RegularFileSize(HostFile file, uint64_t *pqwBytes, std::string *psReason)
{
    DWORD dwType = GetFileType((HANDLE)file);
    if (dwType != FILE_TYPE_DISK)
    {
        *psReason = dwType == FILE_TYPE_CHAR ? "a character device" : "a pipe or device";
        return FILE_NOT_REGULAR;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx((HANDLE)file, &size))
    {
        *psReason = WindowsErrorText(GetLastError());
        return FILE_CANNOT_READ;
    }
    *pqwBytes = (uint64_t)size.QuadPart;
    return FILE_READ_OK;
}

long ReadHostFile(HostFile file, void *pData, size_t nBytes, std::string *psReason)
{
    DWORD dwRead = 0;
    // At the end of a file ReadFile succeeds with 0 bytes, which ends the caller's loop.
    if (!ReadFile((HANDLE)file, pData, (DWORD)nBytes, &dwRead, NULL))
    {
        *psReason = WindowsErrorText(GetLastError());
        return -1;
    }
    return (long)dwRead;
}

void CloseHostFile(HostFile file)
{
    CloseHandle((HANDLE)file);
}

} // namespace zsim
