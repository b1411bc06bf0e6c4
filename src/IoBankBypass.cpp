/*
 * IoBankBypass.cpp - IOBANKBYPASS: route the I/O banks to the expansion
 * board or the I/O connector. Only board types 1 and 2 have the routing.
 */
#include <stdio.h>

#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"

int RouteIoBanks(short nHandle, uint8_t nBypass, short *pnBoardType, short *pnStatus)
{
    /* A failed query leaves no type to judge the board by: the driver's
       text says what went wrong. The routing call's status shows in the
       closing line. */
    ZorvanGetBoardType(nHandle, pnBoardType, pnStatus);
    CheckStatus(*pnStatus);
    if (*pnBoardType != BOARD_QT410 && *pnBoardType != BOARD_QT410E)
    {
        char szText[128];
        snprintf(szText, sizeof szText,
                 "IOBANKBYPASS is not supported by this board (board type %d); it needs "
                 "board type %d or %d.",
                 (int)*pnBoardType, BOARD_QT410, BOARD_QT410E);
        DisplayMsg(szText);
        EndProcess(EXIT_NOT_SUPPORTED);
    }

    ZorvanSetExpansionBoardBypass(nHandle, nBypass, pnStatus);
    return 0;
}
