/*
 * InterruptDemo.cpp - INTERRUPT: enable the board's event 1, count the
 * events that arrive, then disable it again.
 *
 * Events are counted twice over: by InterruptCallback, which the driver
 * may call on a thread of its own, and by the main thread's waits. The
 * counter is the only state the two share; each increment is one atomic
 * read-modify-write whose result is the number printed.
 */
#include <stdio.h>

#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"

std::atomic<int32_t> nInterruptCount(0);

static const int EVENT_INTERRUPT = 1;
/* The user FPGA design raises event 1 on a 0-then-1 write to this
   register. */
static const int PULSE_REGISTER = 0x3EC;
static const int SPACE_REGISTERS = 1;
/* Events the demonstration sets out to count: those it raises itself on
   board types 3 and 4, those the board raises on the others. */
static const int32_t PULSED_EVENTS = 10;
static const int32_t RAISED_EVENTS = 100;

static void CountInterrupt()
{
    int32_t nCount = nInterruptCount.fetch_add(1) + 1;
    printf("Interrupt received #%d\r\n", (int)nCount);
    FlushOutput();
}

int ZORVAN_CALL InterruptCallback(int /*nArg1*/, int /*nArg2*/, int /*nArg3*/)
{
    CountInterrupt();
    return 0;
}

/* The first call that failed while the event was enabled. Reported only
   once the event is disabled again: no box may be up while the callback
   can run. */
struct FIRST_FAILURE
{
    const char *szCall;
    short nStatus;
};

static void Remember(FIRST_FAILURE *pFailure, const char *szCall, short nStatus)
{
    if (pFailure->nStatus == 0 && nStatus != 0)
    {
        pFailure->szCall = szCall;
        pFailure->nStatus = nStatus;
    }
}

/* Board types 3 and 4: the program raises each event itself by pulsing
   the design's interrupt register, then waits for it. */
static void PulseAndWait(short nHandle, short *pnStatus, FIRST_FAILURE *pFailure)
{
    uint32_t dwPulse;
    while (nInterruptCount.load() < PULSED_EVENTS)
    {
        dwPulse = 0;
        ZorvanWrite(nHandle, SPACE_REGISTERS, PULSE_REGISTER, &dwPulse, 4, 1, pnStatus);
        Remember(pFailure, "ZorvanWrite", *pnStatus);
        dwPulse = 1;
        ZorvanWrite(nHandle, SPACE_REGISTERS, PULSE_REGISTER, &dwPulse, 4, 1, pnStatus);
        Remember(pFailure, "ZorvanWrite", *pnStatus);
        __sleep(1);
        ZorvanWaitOnEvent(nHandle, EVENT_INTERRUPT, 1000, pnStatus);
        Remember(pFailure, "ZorvanWaitOnEvent", *pnStatus);
        if (*pnStatus != 0)
            return;
        CountInterrupt();
    }
}

/* Other board types raise events by themselves: wait for them. */
static void WaitForEvents(short nHandle, short *pnStatus, FIRST_FAILURE *pFailure)
{
    __sleep(1000);
    while (nInterruptCount.load() < RAISED_EVENTS)
    {
        ZorvanWaitOnEvent(nHandle, EVENT_INTERRUPT, 10000, pnStatus);
        Remember(pFailure, "ZorvanWaitOnEvent", *pnStatus);
        if (*pnStatus != 0)
            break;
        CountInterrupt();
    }
    ZorvanDiscardEvents(nHandle, EVENT_INTERRUPT, pnStatus);
}

/* One box: how many events came of how many, and the call that failed
   first, with the driver's text for its status. */
static void ReportShortfall(int32_t nCount, int32_t nTarget, const FIRST_FAILURE &failure)
{
    char szText[320];
    if (failure.nStatus == 0)
    {
        snprintf(szText, sizeof szText, "INTERRUPT counted %d of %d events.", (int)nCount,
                 (int)nTarget);
    }
    else
    {
        char szDriverText[128];
        GetDriverText(failure.nStatus, szDriverText);
        snprintf(szText, sizeof szText,
                 "INTERRUPT counted %d of %d events: %s gave status %d (%s).", (int)nCount,
                 (int)nTarget, failure.szCall, (int)failure.nStatus, szDriverText);
    }
    DisplayMsg(szText);
}

int DemonstrateInterrupts(short nHandle, short *pnBoardType, short *pnStatus)
{
    ZorvanGetBoardType(nHandle, pnBoardType, pnStatus);
    CheckStatus(*pnStatus);

    /* From here to the disabling call nothing may end the process: no
       status is checked while the callback can run. */
    FIRST_FAILURE failure = {NULL, 0};
    bool bPulsed = *pnBoardType == 3 || *pnBoardType == 4;
    ZorvanSetEvent(nHandle, EVENT_INTERRUPT, 1, InterruptCallback, 111, pnStatus);
    Remember(&failure, "ZorvanSetEvent", *pnStatus);
    if (bPulsed)
        PulseAndWait(nHandle, pnStatus, &failure);
    else
        WaitForEvents(nHandle, pnStatus, &failure);
    ZorvanSetEvent(nHandle, EVENT_INTERRUPT, 0, NULL, 0, pnStatus);

    /* No callback runs any more: the count is final. */
    int32_t nTarget = bPulsed ? PULSED_EVENTS : RAISED_EVENTS;
    int32_t nCount = nInterruptCount.load();
    if (nCount >= nTarget)
        return 0;
    ReportShortfall(nCount, nTarget, failure);
    return EXIT_EVENTS_MISSING;
}
