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
    if (*pnBoardType != 1 && *pnBoardType != 2)
    {
        char szText[128];
        snprintf(szText, sizeof szText,
                 "IOBANKBYPASS is not supported by this board (board type %d); it needs "
                 "board type 1 or 2.",
                 (int)*pnBoardType);
        DisplayMsg(szText);
        EndProcess(EXIT_NOT_SUPPORTED);
    }

    ZorvanSetExpansionBoardBypass(nHandle, nBypass, pnStatus);
    return 0;
}
