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
#include "driver/Zorvan.h"

std::atomic<int32_t> nInterruptCount(0);

static const int EVENT_INTERRUPT = 1;
/* The user FPGA design raises event 1 on a 0-then-1 write to this
   register. */
static const int PULSE_REGISTER = 0x3EC;
static const int SPACE_REGISTERS = 1;

static void CountInterrupt()
{
    int32_t nCount = nInterruptCount.fetch_add(1) + 1;
    printf("Interrupt received #%d\r\n", (int)nCount);
    fflush(stdout);
}

int ZORVAN_CALL InterruptCallback(int /*nArg1*/, int /*nArg2*/, int /*nArg3*/)
{
    CountInterrupt();
    return 0;
}

/* Board types 3 and 4: the program raises each event itself by pulsing
   the design's interrupt register, then waits for it. */
static void PulseAndWait(short nHandle, short *pnStatus)
{
    uint32_t dwPulse;
    while (nInterruptCount.load() < 10)
    {
        dwPulse = 0;
        ZorvanWrite(nHandle, SPACE_REGISTERS, PULSE_REGISTER, &dwPulse, 4, 1, pnStatus);
        dwPulse = 1;
        ZorvanWrite(nHandle, SPACE_REGISTERS, PULSE_REGISTER, &dwPulse, 4, 1, pnStatus);
        __sleep(1);
        ZorvanWaitOnEvent(nHandle, EVENT_INTERRUPT, 1000, pnStatus);
        if (*pnStatus != 0)
            return;
        CountInterrupt();
    }
}

/* Other board types raise events by themselves: wait for them. */
static void WaitForEvents(short nHandle, short *pnStatus)
{
    __sleep(1000);
    while (nInterruptCount.load() < 100)
    {
        ZorvanWaitOnEvent(nHandle, EVENT_INTERRUPT, 10000, pnStatus);
        if (*pnStatus != 0)
            break;
        CountInterrupt();
    }
    ZorvanDiscardEvents(nHandle, EVENT_INTERRUPT, pnStatus);
}

int DemonstrateInterrupts(short nHandle, short *pnBoardType, short *pnStatus)
{
    ZorvanGetBoardType(nHandle, pnBoardType, pnStatus);
    CheckStatus(*pnStatus);

    /* From here to the disabling call nothing may end the process: no
       status is checked while the callback can run. */
    ZorvanSetEvent(nHandle, EVENT_INTERRUPT, 1, InterruptCallback, 111, pnStatus);
    if (*pnBoardType == 3 || *pnBoardType == 4)
        PulseAndWait(nHandle, pnStatus);
    else
        WaitForEvents(nHandle, pnStatus);
    ZorvanSetEvent(nHandle, EVENT_INTERRUPT, 0, NULL, 0, pnStatus);
    return 0;
}
