/*
 * BoardSummary.cpp - SUM: print the summary text that the driver composes.
 */
#include <stdio.h>

#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"

int PrintBoardSummary(short nHandle, char *szSummary, short *pnStatus)
{
    const int nSize = 512;
    ZorvanGetBoardSummary(nHandle, szSummary, nSize, pnStatus);
    CheckStatus(*pnStatus);

    /* The driver promises a terminated text; do not read past the buffer
       if it breaks that promise. */
    szSummary[nSize - 1] = '\0';
    /* This line alone ends in a bare line feed. */
    printf("Board Summary: %s.\n", szSummary);
    return 0;
}
