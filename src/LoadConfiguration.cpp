/*
 * LoadConfiguration.cpp - LOAD_VOLATILE and LOAD_EEPROM: hand a
 * configuration file to the driver and follow the load to 100 percent.
 */
#include <stdio.h>

#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"

/* The driver reports progress only when asked: poll once a second. */
static const unsigned int POLL_PAUSE_MS = 1000;
/* A load whose progress does not move for this long has stalled. */
static const unsigned int STALL_LIMIT_MS = 60000;

/* A load that will never report 100 ends the run instead of polling
   forever. A failing last query may be why: its status and text are
   named. */
[[noreturn]] static void AbandonLoad(const char *szWhy, short nPercent, short nStatus)
{
    /* Room for the words and numbers around the driver's text. */
    char szText[DRIVER_TEXT_SHOWN_SIZE + 256];
    int nAt = snprintf(szText, sizeof szText,
                       "The FPGA configuration load did not complete: %s at %d percent", szWhy,
                       (int)nPercent);
    if (nStatus != 0)
    {
        char szDriverText[DRIVER_TEXT_SHOWN_SIZE];
        GetDriverText(nStatus, szDriverText, sizeof szDriverText);
        snprintf(szText + nAt, sizeof szText - (size_t)nAt,
                 "; the last progress query gave status %d (%s).", (int)nStatus, szDriverText);
    }
    else
    {
        snprintf(szText + nAt, sizeof szText - (size_t)nAt, ".");
    }
    DisplayMsg(szText);
    DisplayMsg(g_szAborting);
    EndProcess(EXIT_LOAD_INCOMPLETE);
}

int LoadConfiguration(short nHandle, int nTarget, const char *szFileName, short *pnPercent,
                      short *pnStatus)
{
    ZorvanLoad(nHandle, nTarget, szFileName, 1, pnStatus);
    CheckStatus(*pnStatus);

    /* The load goes on after ZorvanLoad returns; the first answer is not
       shown. */
    ZorvanLoadStatus(nHandle, pnPercent, pnStatus);
    if (*pnPercent == 100)
        return 0;

    /* While the load runs its queries' statuses are not examined: a driver
       may report a passing one. */
    short nLastPercent = *pnPercent;
    unsigned int nUnchangedMs = 0;
    for (;;)
    {
        ZorvanLoadStatus(nHandle, pnPercent, pnStatus);
        printf("FPGA Loading in progress, %d Percent Complete\r\n", (int)*pnPercent);
        FlushOutput();
        __sleep(POLL_PAUSE_MS);
        if (*pnPercent == 100)
            return 0;

        if (*pnPercent < 0 || *pnPercent > 100)
            AbandonLoad("the driver reported progress outside 0 to 100", *pnPercent, *pnStatus);
        if (*pnPercent != nLastPercent)
        {
            nLastPercent = *pnPercent;
            nUnchangedMs = 0;
        }
        else if ((nUnchangedMs += POLL_PAUSE_MS) >= STALL_LIMIT_MS)
        {
            AbandonLoad("progress stood still for 60 seconds", *pnPercent, *pnStatus);
        }
    }
}
