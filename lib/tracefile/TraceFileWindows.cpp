/*
 * TraceFileWindows.cpp - the trace file of the simulated board and the
 * tracing library on Windows: a handle opened for appending, never stdio,
 * whose buffering would split long lines.
 */
#include "TraceFile.h"
#include "HeldWrite.h"
#include "WinText.h"

#include <string.h>

#include <windows.h>

namespace zhost
{

/* Whether the file on disk ends in a line break, read through a handle of
   its own (the trace's may only append); true too when it is empty or
   cannot be read. Only an end that stays so while the file keeps its
   size is a line cut short: another process may be appending just now. */
static bool EndsInLineBreak(const char *szPath)
{
    HANDLE hRead =
        CreateFileA(szPath, FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (hRead == INVALID_HANDLE_VALUE)
        return true;
    bool bEnds = true;
    LARGE_INTEGER size, last;
    last.QuadPart = -1;
    for (int nLook = 0; nLook < 20 && GetFileSizeEx(hRead, &size) && size.QuadPart > 0; nLook++)
    {
        OVERLAPPED at = {};
        at.Offset = (DWORD)(size.QuadPart - 1);
        at.OffsetHigh = (DWORD)((size.QuadPart - 1) >> 32);
        char c = '\n';
        DWORD dwRead = 0;
        if (!ReadFile(hRead, &c, 1, &dwRead, &at) || dwRead != 1)
            c = '\n';
        bEnds = c == '\n';
        if (bEnds || size.QuadPart == last.QuadPart)
            break;
        last = size;
        Sleep(2);
    }
    CloseHandle(hRead);
    return bEnds;
}

TraceFile OpenTraceFile(const char *szPath, const char *szWho, std::string *psReason)
{
    if (strcmp(szPath, "-") == 0)
        return (TraceFile)GetStdHandle(STD_ERROR_HANDLE);
    /* FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the
       end of the file as one piece, also when other processes append. A
       reparse point (a link) at the name is opened itself, never followed,
       and refused. */
    HANDLE hFile =
        CreateFileA(szPath, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        *psReason = WindowsErrorText(GetLastError());
        return NO_TRACE_FILE;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(hFile) == FILE_TYPE_DISK && GetFileInformationByHandle(hFile, &info))
    {
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            *psReason = "it is a reparse point (a link), which is never followed";
        else if ((info.nFileSizeHigh != 0 || info.nFileSizeLow != 0) && !EndsInLineBreak(szPath))
        {
            std::string sNote = CutLineNote(szWho);
            WriteTraceFile((TraceFile)hFile, sNote.data(), sNote.size(), psReason);
        }
        if (!psReason->empty())
        {
            CloseHandle(hFile);
            return NO_TRACE_FILE;
        }
    }
    return (TraceFile)hFile;
}

bool WriteTraceFile(TraceFile file, const char *pData, size_t nBytes, std::string *psReason)
{
    if (WriteHeld(file, pData, nBytes))
        return true;
    *psReason = WindowsErrorText(GetLastError());
    return false;
}

void CloseTraceFile(TraceFile file)
{
    if (file != NO_TRACE_FILE && (HANDLE)file != GetStdHandle(STD_ERROR_HANDLE))
        CloseHandle((HANDLE)file);
}

} // namespace zhost
