/*
 * HelpAndVersion.cpp - the answers to help and to --version. Where help
 * is shown and which library the program is bound to are the system's
 * part (platform/); what the library says of itself is its text for
 * status 0, which needs no board.
 */
#include "HelpAndVersion.h"

#include <stdio.h>
#include <string.h>

#include "Escape.h"
#include "Messages.h"
#include "platform/Platform.h"

bool IsHelpRequest(const char *szArgument)
{
    return strcmp(szArgument, "--help") == 0 || strcmp(szArgument, "-h") == 0 ||
           IsSystemHelpWord(szArgument);
}

int ShowHelp(const char *szUsage)
{
    if (HELP_IN_A_BOX)
    {
        DisplayMsg(szUsage);
        return 0;
    }
    /* A pager or a file takes its lines with LF alone. */
    for (const char *pc = szUsage; *pc != '\0';)
    {
        size_t nLength = strcspn(pc, "\r\n");
        printf("%.*s\n", (int)nLength, pc);
        pc += nLength;
        if (*pc == '\r')
            ++pc;
        if (*pc == '\n')
            ++pc;
    }
    return FinishOutput(0);
}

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
        GetDriverTextShown(0, ESCAPE_LINE, szShown, sizeof szShown);
        printf("Driver's text for status 0: %s%s", szShown, g_szTextLineEnd);
    }
    return FinishOutput(nExitCode);
}
