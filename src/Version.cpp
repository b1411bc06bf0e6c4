/*
 * Version.cpp - the answer to --version. Which library the program is
 * bound to is the system's part (platform/); what the library says of
 * itself is its text for status 0, which needs no board.
 */
#include "Version.h"

#include <stdio.h>
#include <string.h>

#include "Escape.h"
#include "Messages.h"
#include "platform/Platform.h"

bool IsVersionRequest(const char *szArgument)
{
    return strcmp(szArgument, "--version") == 0;
}

int PrintVersion(const char *szProgramName)
{
    printf("%s %s%s", szProgramName, ZORVAN_VERSION, g_szTextLineEnd);
    int nExitCode = PrintDriverLibrary();
    if (nExitCode == 0)
    {
        char szShown[DRIVER_TEXT_SHOWN_SIZE];
        GetDriverTextShown(0, ESCAPE_LINE, szShown);
        printf("Driver's text for status 0: %s%s", szShown, g_szTextLineEnd);
    }
    return FinishOutput(nExitCode);
}
