/*
 * BoardSummary.cpp - SUM: print the summary text that the driver composes.
 */
#include <stdio.h>
#include <string.h>

#include <vector>

#include "Escape.h"
#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"

int PrintBoardSummary(short nHandle, char *szSummary, int nSize, short *pnStatus)
{
    /* Cleared first: a driver that reports success and writes nothing
       leaves an empty summary, not the buffer's old bytes. It is told the
       summary's size and has room past it. */
    memset(szSummary, 0, (size_t)nSize + DRIVER_ROOM);
    ZorvanGetBoardSummary(nHandle, szSummary, nSize, pnStatus);
    CheckStatus(*pnStatus);

    /* The driver promises a terminated text within the size it was told;
       what it wrote past that is not read. */
    szSummary[nSize - 1] = '\0';
    /* One line: its control bytes shown escaped, its white space at the
       end dropped. Each byte may become a four-byte escape. */
    std::vector<char> vShown(4 * (size_t)nSize);
    EscapeText(szSummary, strlen(szSummary), ESCAPE_LINE, vShown.data(), vShown.size());
    /* This line alone ends in a bare line feed. */
    printf("Board Summary: %s.\n", vShown.data());
    return 0;
}
