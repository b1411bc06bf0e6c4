/*
 * WinText.cpp - the system's text for a Windows error code (WinText.h).
 */
#include "WinText.h"

#include <windows.h>

std::string WindowsErrorText(unsigned long dwError)
{
    char szText[256];
    DWORD dwLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    NULL, dwError, 0, szText, sizeof szText, NULL);
    // Cuts from the end backwards, so that a text such as "Access is denied.\r\n" becomes "Access
    // is denied" and fits inside a longer sentence.
    while (dwLength > 0 && (szText[dwLength - 1] == '\r' || szText[dwLength - 1] == '\n' ||
                            szText[dwLength - 1] == ' ' || szText[dwLength - 1] == '.'))
        dwLength--;
    // Reached when the system has no text, and also when trimming left nothing.
    if (dwLength == 0)
        return "Windows error " + std::to_string(dwError);
    return std::string(szText, dwLength);
}
