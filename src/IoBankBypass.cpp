/*
 * IoBankBypass.cpp - IOBANKBYPASS: route the I/O banks to the expansion
 * board or the I/O connector. Only board types 1 and 2 have the routing.
 */
#include <stdio.h>
#include <stdlib.h>

#include "Messages.h"
#include "Operations.h"
#include "driver/Zorvan.h"

int RouteIoBanks(short nHandle, const char *szParam, short *pnBoardType, short *pnStatus)
{
    /* Neither status is examined; the closing line shows the last one. */
    ZorvanGetBoardType(nHandle, pnBoardType, pnStatus);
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

    /* The routing value is 8 bits wide; nothing limits it to 0-15. */
    uint8_t nBypass = (uint8_t)atoi(szParam);
    ZorvanSetExpansionBoardBypass(nHandle, nBypass, pnStatus);
    return 0;
}
