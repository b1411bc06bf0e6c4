/*
 * WinUiStandIn.cpp - terminal stand-in for the Windows user interface, for
 * builds on systems without it.
 *
 * A message box becomes its title and text on standard error. It waits for
 * the operator (Enter) only when standard input and standard error are
 * both terminals: where a person can see the box and answer it. Scripts,
 * CI and a redirected standard error never block on it. The beep is the
 * terminal bell, sounded only when standard error is a terminal. Standard
 * output is left alone: it carries the program's texts exactly as they
 * are.
 */
#include "platform/Platform.h"

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

BOOL MessageBeep(UINT /*uType*/)
{
    if (isatty(STDERR_FILENO))
    {
        fputc('\a', stderr);
        fflush(stderr);
    }
    return 1;
}

int MessageBoxA(HWND /*hWnd*/, const char *lpText, const char *lpCaption, UINT /*uType*/)
{
    const char *szText = lpText ? lpText : "";
    size_t nLength = strlen(szText);

    fprintf(stderr, "[%s]\n%s", lpCaption ? lpCaption : "", szText);
    if (nLength == 0 || szText[nLength - 1] != '\n')
        fputc('\n', stderr);
    fflush(stderr);

    if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO))
    {
        fputs("Press Enter to continue...", stderr);
        fflush(stderr);
        int nChar;
        do
            nChar = getchar();
        while (nChar != '\n' && nChar != EOF);
    }
    return 1; /* IDOK */
}

void Sleep(DWORD dwMilliseconds)
{
    struct timespec tsLeft;
    tsLeft.tv_sec = dwMilliseconds / 1000;
    tsLeft.tv_nsec = (long)(dwMilliseconds % 1000) * 1000000L;
    /* A signal may cut the pause short; sleep the rest. */
    while (nanosleep(&tsLeft, &tsLeft) != 0 && errno == EINTR)
    {
    }
}
