/*
 * RateWindows.cpp - the rate tool's part of Windows: the console test,
 * and gnuplot.exe found on PATH (never in the current
 * folder) and started with CreateProcessW, its script in a temporary file
 * that goes when the last handle to it closes, as its standard input, and
 * its standard error read back through a pipe.
 */
#include "platform/RatePlatform.h"

#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <vector>

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

/* gnuplot.exe in a folder of PATH, the first that has one; empty when
   none has. Only PATH is searched: CreateProcess on its own would look in
   the current folder first. */
static std::wstring FindGnuplot()
{
    DWORD dwLength = GetEnvironmentVariableW(L"PATH", NULL, 0);
    if (dwLength == 0)
        return std::wstring();
    std::vector<wchar_t> awcPath(dwLength);
    GetEnvironmentVariableW(L"PATH", awcPath.data(), dwLength);
    std::wstring sPath(awcPath.data());
    for (size_t nStart = 0; nStart <= sPath.size();)
    {
        size_t nEnd = sPath.find(L';', nStart);
        if (nEnd == std::wstring::npos)
            nEnd = sPath.size();
        std::wstring sFolder = sPath.substr(nStart, nEnd - nStart);
        if (sFolder.size() >= 2 && sFolder.front() == L'"' && sFolder.back() == L'"')
            sFolder = sFolder.substr(1, sFolder.size() - 2);
        if (!sFolder.empty())
        {
            std::wstring sFile = sFolder + (sFolder.back() == L'\\' ? L"" : L"\\") + L"gnuplot.exe";
            DWORD dwAttributes = GetFileAttributesW(sFile.c_str());
            if (dwAttributes != INVALID_FILE_ATTRIBUTES &&
                !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
                return sFile;
        }
        nStart = nEnd + 1;
    }
    return std::wstring();
}

/* "Windows error 5 (Access is denied.)" */
static std::string ErrorText(DWORD dwError)
{
    char szText[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, dwError, 0,
                   szText, sizeof szText, NULL);
    size_t nLength = strlen(szText);
    while (nLength > 0 && (szText[nLength - 1] == '\r' || szText[nLength - 1] == '\n'))
        szText[--nLength] = '\0';
    return "Windows error " + std::to_string(dwError) +
           (nLength > 0 ? " (" + std::string(szText) + ")" : "");
}

/* The script in a temporary file that the child inherits as its standard
   input, read from its start; removed when the last handle closes. */
static HANDLE ScriptFile(const std::string &sScript, std::string *psWhy)
{
    wchar_t szFolder[MAX_PATH + 1], szName[MAX_PATH + 1];
    DWORD dwFolder = GetTempPathW(MAX_PATH + 1, szFolder);
    if (dwFolder == 0 || dwFolder > MAX_PATH || GetTempFileNameW(szFolder, L"zdr", 0, szName) == 0)
    {
        *psWhy = "its script could not be written: no temporary file: " + ErrorText(GetLastError());
        return INVALID_HANDLE_VALUE;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE hFile = CreateFileW(szName, GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
    DWORD dwWritten = 0;
    if (hFile == INVALID_HANDLE_VALUE ||
        !WriteFile(hFile, sScript.data(), (DWORD)sScript.size(), &dwWritten, NULL) ||
        dwWritten != sScript.size() || SetFilePointer(hFile, 0, NULL, FILE_BEGIN) != 0)
    {
        *psWhy = "its script could not be written: " + ErrorText(GetLastError());
        if (hFile != INVALID_HANDLE_VALUE)
            CloseHandle(hFile);
        else
            DeleteFileW(szName);
        return INVALID_HANDLE_VALUE;
    }
    return hFile;
}

bool RunGnuplot(const std::string &sScript, std::string *psWhy, std::string *psMessages)
{
    std::wstring sGnuplot = FindGnuplot();
    if (sGnuplot.empty())
    {
        *psWhy = "gnuplot.exe was not found on PATH";
        return false;
    }
    HANDLE hScript = ScriptFile(sScript, psWhy);
    if (hScript == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE hNull = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, OPEN_EXISTING, 0, NULL);
    HANDLE hErrRead = NULL, hErrWrite = NULL;
    if (!CreatePipe(&hErrRead, &hErrWrite, &inherited, 0))
    {
        *psWhy = "no pipe for gnuplot's messages: " + ErrorText(GetLastError());
        CloseHandle(hScript);
        CloseHandle(hNull);
        return false;
    }
    SetHandleInformation(hErrRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = hScript;
    startup.hStdOutput = hNull;
    startup.hStdError = hErrWrite;
    PROCESS_INFORMATION process = {};
    wchar_t szCommandLine[] = L"gnuplot";
    BOOL bStarted = CreateProcessW(sGnuplot.c_str(), szCommandLine, NULL, NULL, TRUE,
                                   CREATE_NO_WINDOW, NULL, NULL, &startup, &process);
    DWORD dwStartError = GetLastError();
    CloseHandle(hErrWrite);
    CloseHandle(hScript);
    if (hNull != INVALID_HANDLE_VALUE)
        CloseHandle(hNull);
    if (!bStarted)
    {
        CloseHandle(hErrRead);
        *psWhy = "gnuplot.exe could not be started: " + ErrorText(dwStartError);
        return false;
    }

    char ac[4096];
    DWORD dwRead = 0;
    while (ReadFile(hErrRead, ac, sizeof ac, &dwRead, NULL) && dwRead > 0)
    {
        KeepMessages(psMessages, ac, dwRead);
    }
    CloseHandle(hErrRead);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD dwExitCode = 1;
    GetExitCodeProcess(process.hProcess, &dwExitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (dwExitCode == 0)
        return true;
    *psWhy = "gnuplot.exe ended with exit code " + std::to_string(dwExitCode);
    return false;
}
