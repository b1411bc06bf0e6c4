/*
 * BoardSummary.cpp - SUM: print the summary text that the driver composes.
 */
#include <stdio.h>
#include <string.h>

#include "Escape.h"
#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"

int PrintBoardSummary(short nHandle, char *szSummary, short *pnStatus)
{
    /* Cleared first: a driver that reports success and writes nothing
       leaves an empty summary, not the buffer's old bytes. It is told the
       summary's size and has room past it. */
    memset(szSummary, 0, SUMMARY_SIZE + DRIVER_ROOM);
    ZorvanGetBoardSummary(nHandle, szSummary, SUMMARY_SIZE, pnStatus);
    CheckStatus(*pnStatus);

    /* The driver promises a terminated text within the size it was told;
       what it wrote past that is not read. */
    szSummary[SUMMARY_SIZE - 1] = '\0';
    /* One line: its control bytes shown escaped, its white space at the
       end dropped. Each byte may become a four-byte escape. */
    char szShown[4 * SUMMARY_SIZE];
    EscapeText(szSummary, strlen(szSummary), ESCAPE_LINE, szShown, sizeof szShown);
    /* This line alone ends in a bare line feed. */
    printf("Board Summary: %s.\n", szShown);
    return 0;
}
