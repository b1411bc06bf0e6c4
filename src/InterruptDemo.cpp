/*
 * InterruptDemo.cpp - INTERRUPT: enable the board's event 1, count the
 * events that arrive, then disable it again.
 *
 * Events are counted twice over: by InterruptCallback, which the driver
 * may call on a thread of its own, and by the main thread's waits. The
 * counter is the only state the two share; each increment is one atomic
 * read-modify-write whose result is the number printed. The same word
 * tells the callback that the event is being disabled, and tells the main
 * thread which lines a callback still has to finish, so that the closing
 * line is the run's last whatever the driver does after the disabling
 * call.
 */
#include <stdio.h>

#include <thread>

#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"

std::atomic<uint64_t> nInterruptCount(0);

static const uint64_t COUNT_MASK = 0xFFFFFFFFu;
static const uint64_t ONE_IN_FLIGHT = uint64_t(1) << 32;
static const uint64_t IN_FLIGHT_MASK = uint64_t(0xFFFF) << 32;
static const uint64_t COUNT_CLOSED = uint64_t(1) << 63;

static const int EVENT_INTERRUPT = 1;
/* The user FPGA design raises event 1 on a 0-then-1 write to this
   register. */
static const int PULSE_REGISTER = 0x3EC;
static const int SPACE_REGISTERS = 1;
/* Events the demonstration sets out to count: those it raises itself on
   board types 3 and 4, those the board raises on the others. */
static const int32_t PULSED_EVENTS = 10;
static const int32_t RAISED_EVENTS = 100;

int32_t InterruptsCounted()
{
    return (int32_t)(uint32_t)(nInterruptCount.load() & COUNT_MASK);
}

static void PrintInterrupt(uint64_t qwCounted)
{
    printf("Interrupt received #%d\r\n", (int)(int32_t)(uint32_t)(qwCounted & COUNT_MASK));
    FlushOutput();
}

/* The main thread's count, made before the count is closed. */
static void CountInterrupt()
{
    PrintInterrupt(nInterruptCount.fetch_add(1) + 1);
}

int ZORVAN_CALL InterruptCallback(int /*nArg1*/, int /*nArg2*/, int /*nArg3*/)
{
    /* Counts and marks its line as coming in one step, unless the count is
       closed. */
    uint64_t qwWord = nInterruptCount.load();
    do
    {
        if ((qwWord & COUNT_CLOSED) != 0)
            return 0;
    } while (!nInterruptCount.compare_exchange_weak(qwWord, qwWord + ONE_IN_FLIGHT + 1));
    PrintInterrupt(qwWord + 1);
    nInterruptCount.fetch_sub(ONE_IN_FLIGHT);
    return 0;
}

void CloseInterruptCount()
{
    nInterruptCount.fetch_or(COUNT_CLOSED);
    while ((nInterruptCount.load() & IN_FLIGHT_MASK) != 0)
        std::this_thread::yield();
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
    while (InterruptsCounted() < PULSED_EVENTS)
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
    while (InterruptsCounted() < RAISED_EVENTS)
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
    /* Room for the words and numbers around the driver's text. */
    char szText[DRIVER_TEXT_SHOWN_SIZE + 160];
    if (failure.nStatus == 0)
    {
        snprintf(szText, sizeof szText, "INTERRUPT counted %d of %d events.", (int)nCount,
                 (int)nTarget);
    }
    else
    {
        char szDriverText[DRIVER_TEXT_SHOWN_SIZE];
        GetDriverText(failure.nStatus, szDriverText, sizeof szDriverText);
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
    bool bPulsed = *pnBoardType == BOARD_QT720 || *pnBoardType == BOARD_QT720E;
    ZorvanSetEvent(nHandle, EVENT_INTERRUPT, 1, InterruptCallback, 111, pnStatus);
    Remember(&failure, "ZorvanSetEvent", *pnStatus);
    if (bPulsed)
        PulseAndWait(nHandle, pnStatus, &failure);
    else
        WaitForEvents(nHandle, pnStatus, &failure);
    /* Closed before the disabling call: a callback that the driver makes
       while or after disabling is not counted. */
    CloseInterruptCount();
    ZorvanSetEvent(nHandle, EVENT_INTERRUPT, 0, NULL, 0, pnStatus);

    /* The count is final, and every counted line printed. */
    int32_t nTarget = bPulsed ? PULSED_EVENTS : RAISED_EVENTS;
    int32_t nCount = InterruptsCounted();
    if (nCount >= nTarget)
        return 0;
    ReportShortfall(nCount, nTarget, failure);
    return EXIT_EVENTS_MISSING;
}
