/*
 * SimEventTests.cpp - event 1 of the simulated board, in process: the
 * delivery modes, pulses and their edges, type 1 boards' own events,
 * disabling while a callback runs or from inside one, a callback that ends
 * the process, and a host without room for the event thread. They run the
 * board's event thread against its callers: their program is labelled
 * interrupt too, for the ThreadSanitizer run.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "CaseTable.h"
#include "SimFixture.h"

namespace
{
using namespace simtest;

/* Waits for a condition set by another thread; false after two seconds. */
bool Eventually(const std::function<bool()> &fnDone)
{
    // The steady clock keeps the two seconds the same when the host's wall time is changed
    // meanwhile.
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!fnDone())
    {
        // The condition is looked at before the deadline, so one that already holds returns true
        // without a sleep, and a slow last sleep still gets one more look.
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Set on the event thread and polled by the test's thread, hence atomic. They outlive a single
// test, so SetUp clears them.
std::atomic<bool> g_bCallbackStarted(false), g_bCallbackDone(false);
// The 100 ms between the two flags are the window the tests aim at: once the first is seen, a call
// made at once meets a callback that is still running, and the second flag, read right after that
// call, tells whether the call waited.
int ZORVAN_CALL SlowCallback(int, int, int)
{
    g_bCallbackStarted = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_bCallbackDone = true;
    return 0;
}

// Clears the process-wide callback flags and counter before each test. Tests on plain Sim that
// count callbacks have to clear g_nCallbacks themselves.
class SimEvents : public Sim
{
  protected:
    void SetUp() override
    {
        // The board is reset before the flags are cleared; in the other order a callback still
        // running could set them again after the clearing.
        Sim::SetUp();
        g_bCallbackStarted = false;
        g_bCallbackDone = false;
        g_nCallbacks = 0;
    }
};

TEST_F(SimEvents, DisablingWaitsForARunningCallbackAndDropsItsOccurrence)
{
    Controls({{"ZORVAN_SIM_PULSE_DELAY_MS", "0"}});
    short nHandle = Open(7), nStatus = -99;
    ZorvanSetEvent(nHandle, 1, 1, SlowCallback, 111, &nStatus);
    ASSERT_EQ(nStatus, 0);
    EXPECT_TRUE(SimEventThreadRunningForTests()) << "enabling starts the event thread";
    Pulse(nHandle);
    // Without this wait the disable could come before the callback starts, and the check of
    // g_bCallbackDone would then fail for no fault of the board.
    ASSERT_TRUE(Eventually([] { return g_bCallbackStarted.load(); }));
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_TRUE(g_bCallbackDone) << "the disabling call returned while the callback still ran";
    ZorvanWaitOnEvent(nHandle, 1, 50, &nStatus);
    EXPECT_EQ(nStatus, ZV_TIMEOUT) << "the occurrence raised before the disable is gone";
}

TEST_F(SimEvents, DisablingDropsPendingOccurrencesAndPulses)
{
    // Timeline: the first pulse at 0 ms is due at 30 and pending by 80; the second, sent at 80, is
    // due at 110. The disable and enable fall between 80 and 110, and the wait runs to about 180,
    // long enough to see either one had it survived.
    Controls({{"ZORVAN_SIM_EVENT_DELIVERY", "wait"}, {"ZORVAN_SIM_PULSE_DELAY_MS", "30"}});
    short nHandle = Open(7), nStatus = -99;
    ZorvanSetEvent(nHandle, 1, 1, nullptr, 0, &nStatus);
    Pulse(nHandle);
    std::this_thread::sleep_for(std::chrono::milliseconds(80)); /* now pending */
    Pulse(nHandle);                                             /* due in 30 ms */
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
    // Enabled again before the second pulse is due, because a pulse arriving at a disabled event
    // would be dropped anyway and prove nothing.
    ZorvanSetEvent(nHandle, 1, 1, nullptr, 0, &nStatus);
    ZorvanWaitOnEvent(nHandle, 1, 100, &nStatus);
    EXPECT_EQ(nStatus, ZV_TIMEOUT) << "neither the pending occurrence nor the pulse survived";

    // Shows that the timeout above came from the dropping and not from an event that stayed off.
    Pulse(nHandle);
    ZorvanWaitOnEvent(nHandle, 1, 2000, &nStatus);
    EXPECT_EQ(nStatus, 0) << "a pulse after enabling again is delivered";
}

std::atomic<short> g_nInnerStatus(0);
// Disables the event from the event thread itself. A disabling call from another thread waits for
// the running callback; here that would mean waiting for itself, so the call has to return at
// once.
int ZORVAN_CALL DisablingCallback(int nHandle, int, int)
{
    short nStatus = -99;
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
    // Stored before the counter goes up: the test polls the counter and reads the status
    // afterwards.
    g_nInnerStatus = nStatus;
    g_nCallbacks++;
    return 0;
}

TEST_F(SimEvents, ACallbackMayDisableItsOwnEvent)
{
    // The board in slot 1 raises event 1 by itself, so this test needs no Pulse.
    Controls({{"ZORVAN_SIM_EVENT_PERIOD_MS", "1"}});
    short nHandle = Open(1), nStatus = -99;
    ZorvanSetEvent(nHandle, 1, 1, DisablingCallback, 0, &nStatus);
    ASSERT_TRUE(Eventually([] { return g_nCallbacks.load() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); /* 30 periods */
    EXPECT_EQ(g_nCallbacks.load(), 1) << "no callback after the callback disabled the event";
    EXPECT_EQ(g_nInnerStatus.load(), 0);
    // A wait of 0 ms only polls: the occurrence whose callback did the disabling must not be left
    // for a waiter either.
    ZorvanWaitOnEvent(nHandle, 1, 0, &nStatus);
    EXPECT_EQ(nStatus, ZV_TIMEOUT);
}

TEST_F(SimEvents, ResetJoinsTheEventThreadAfterItsCallback)
{
    Controls({{"ZORVAN_SIM_EVENT_PERIOD_MS", "1"}});
    short nHandle = Open(1), nStatus = -99;
    ZorvanSetEvent(nHandle, 1, 1, SlowCallback, 0, &nStatus);
    // The reset has to meet a callback in the middle of its sleep, otherwise it would have nothing
    // to wait for.
    ASSERT_TRUE(Eventually([] { return g_bCallbackStarted.load(); }));
    SimResetForTests(); /* frees the board that the callback's delivery uses */
    EXPECT_TRUE(g_bCallbackDone);
    EXPECT_FALSE(SimEventThreadRunningForTests());
}

/* Runs in a child process: the callback ends the process while the main
   thread waits in the disabling call for it to return. */
int ZORVAN_CALL ExitingCallback(int, int, int)
{
    g_bCallbackStarted = true;
    // Gives the main thread time to get from seeing the start flag into the disabling call, so
    // that the exit happens while that call waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // exit, not _exit: the exit handlers and static destructors run here on the event thread,
    // while the main thread is still blocked in the library.
    exit(7);
}

[[noreturn]] void EndTheProcessFromACallback()
{
    // The fixture's helpers are protected members, out of reach of a free function, so the
    // controls, the open and the pulse are written out here.
    setenv("ZORVAN_SIM_PULSE_DELAY_MS", "0", 1);
    SimResetForTests();
    short nHandle = 0, nStatus = 0;
    ZorvanInitialize(7, &nHandle, &nStatus);
    ZorvanSetEvent(nHandle, 1, 1, ExitingCallback, 0, &nStatus);
    // Writing 0 and then 1 makes the rising edge that raises the event.
    uint32_t adwPulse[1] = {0};
    ZorvanWriteRegister(nHandle, 0x3EC, adwPulse, 4, &nStatus);
    adwPulse[0] = 1;
    ZorvanWriteRegister(nHandle, 0x3EC, adwPulse, 4, &nStatus);
    // The result can be ignored: if the callback never starts, the child reaches _exit(1) and the
    // parent misses its code 7.
    Eventually([] { return g_bCallbackStarted.load(); });
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
    _exit(1); /* not reached: the callback ends the process first */
}

TEST_F(SimEvents, ACallbackThatEndsTheProcessEndsIt)
{
    // In this style the child starts the test program anew and runs this test up to the death
    // statement, instead of going on from a bare fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts whatever the child prints, so the exit code alone decides.
    EXPECT_EXIT(EndTheProcessFromACallback(), testing::ExitedWithCode(7), "");
}

/* Runs in a child process: no address space is left for a thread's
   stack. */
[[noreturn]] void EnableWithoutRoomForAThread()
{
    setenv("ZORVAN_SIM_PULSE_DELAY_MS", "0", 1);
    SimResetForTests();
    short nHandle = 0, nStatus = 0, nAgain = 0;
    ZorvanInitialize(7, &nHandle, &nStatus);
    char szText[128];
    {
        // Leaves 1 MiB to spare, less than a thread's usual default stack. The inner scope ends
        // the limit before the error text is fetched and the event is enabled again.
        AddressSpaceLimit limit(1 << 20);
        ZorvanSetEvent(nHandle, 1, 1, CountingCallback, 0, &nStatus);
    }
    ZorvanGetErrorString(nStatus, szText, sizeof szText, &nAgain);
    // Goes to standard error, where the parent's EXPECT_EXIT matches it against its pattern.
    fprintf(stderr, "%s\n", szText);
    ZorvanWaitOnEvent(nHandle, 1, 0, &nAgain);
    // The failed enable must leave the event off: nothing to wait for and no thread.
    bool bStayedOff = nAgain == ZV_TIMEOUT && !SimEventThreadRunningForTests();
    // The same call with the limit lifted has to succeed, so the failure may not leave anything
    // behind that blocks a later enable.
    ZorvanSetEvent(nHandle, 1, 1, CountingCallback, 0, &nAgain);
    _exit(nStatus == ZV_NO_RESOURCES && bStayedOff && nAgain == 0 ? 0 : 1);
}

TEST_F(SimEvents, NoThreadForTheEventGivesAStatus)
{
    if (ZORVAN_SANITIZER[0] != '\0')
        GTEST_SKIP() << "the sanitizers' runtimes need address space of their own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EnableWithoutRoomForAThread(), testing::ExitedWithCode(0),
                "Cannot start the event thread: Resource temporarily unavailable");
}

/* A delivery mode, the callback enabled with it (or none), and which of
   the callback and the waiter see one pulse: bit 1 callback, bit 2 waiter. */
struct DeliveryCase : NamedRow
{
    const char *szDelivery;
    ZORVAN_EVENT_CALLBACK pfnCallback;
    int nExpected;
};

using SimDelivery = RowsOf<Sim, DeliveryCase>;

TEST_P(SimDelivery, PulseRaisesEventOnce)
{
    Controls(
        {{"ZORVAN_SIM_EVENT_DELIVERY", GetParam().szDelivery}, {"ZORVAN_SIM_PULSE_DELAY_MS", "1"}});
    int nExpected = GetParam().nExpected;
    short nHandle = Open(7), nStatus = -99;
    // Plain Sim does not clear the counter, and the rows of this suite share it.
    g_nCallbacks = 0;
    ZorvanSetEvent(nHandle, 1, 1, GetParam().pfnCallback, 111, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(Pulse(nHandle), 0);
    // An expected event ends the wait as soon as it arrives, so 2000 ms is only an upper bound.
    // When none is expected the full 100 ms pass, a hundred times the pulse delay. The "callback"
    // row has 1, and 1 & 2 is 0, so it takes the short wait and must time out.
    ZorvanWaitOnEvent(nHandle, 1, (nExpected & 2) ? 2000 : 100, &nStatus);
    EXPECT_EQ(nStatus, (nExpected & 2) ? 0 : ZV_TIMEOUT);
    // The waiter may be released before the callback has returned. Disabling waits for a running
    // callback, so the counter and the arguments read below are final.
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(g_nCallbacks.load(), (nExpected & 1) ? 1 : 0);
    if (nExpected & 1)
    {
        EXPECT_EQ(g_nLastArg1.load(), nHandle);
        EXPECT_EQ(g_nLastArg2.load(), 1);
        EXPECT_EQ(g_nLastArg3.load(), 111);
    }
    ZorvanWaitOnEvent(nHandle, 1, 0, &nStatus);
    EXPECT_EQ(nStatus, ZV_TIMEOUT) << "one pulse, one occurrence at most";
}
/* A null callback is a valid enable: the waiter still gets the event. */
INSTANTIATE_TEST_SUITE_P(Modes, SimDelivery,
                         ::testing::Values(DeliveryCase{"both", "both", CountingCallback, 3},
                                           DeliveryCase{"callback", "callback", CountingCallback,
                                                        1},
                                           DeliveryCase{"wait", "wait", CountingCallback, 2},
                                           DeliveryCase{"bothNullCallback", "both", nullptr, 2},
                                           DeliveryCase{"waitNullCallback", "wait", nullptr, 2}),
                         RowName<DeliveryCase>);

TEST_F(Sim, PulseNeedsARisingEdgeAndAnEnabledEvent)
{
    Controls({{"ZORVAN_SIM_PULSE_DELAY_MS", "0"}});
    short nHandle = Open(7), nStatus = -99;
    Pulse(nHandle); /* raised while disabled: dropped */
    // Lets the pulse come due while the event is still disabled; enabled too early, the event
    // could still receive it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ZorvanSetEvent(nHandle, 1, 1, nullptr, 0, &nStatus);
    ZorvanWaitOnEvent(nHandle, 1, 30, &nStatus);
    EXPECT_EQ(nStatus, ZV_TIMEOUT);
    // The text carries the event number and the timeout of the wait just above, 30 ms.
    EXPECT_EQ(ErrorText(ZV_TIMEOUT), "No event 1 within 30 ms");

    uint32_t dwOne = 1;
    ZorvanWrite(nHandle, 1, 0x3EC, &dwOne, 4, 1, &nStatus); /* 1 after 1: no edge */
    ZorvanWaitOnEvent(nHandle, 1, 30, &nStatus);
    EXPECT_EQ(nStatus, ZV_TIMEOUT);

    /* A block write over the register counts, as does WriteRegister. */
    uint32_t adwBlock[3] = {0, 0, 0};
    // Three words from 0x3E8 cover 0x3E8, 0x3EC and 0x3F0, so adwBlock[1] lands on the pulse
    // register. This write takes it back to 0 and the next one raises it to 1.
    ZorvanWrite(nHandle, 1, 0x3E8, adwBlock, 4, 3, &nStatus);
    adwBlock[1] = 1;
    ZorvanWrite(nHandle, 1, 0x3E8, adwBlock, 4, 3, &nStatus);
    ZorvanWaitOnEvent(nHandle, 1, 2000, &nStatus);
    EXPECT_EQ(nStatus, 0);
    WriteReg(nHandle, 0x3EC, 0);
    WriteReg(nHandle, 0x3EC, 1);
    ZorvanWaitOnEvent(nHandle, 1, 2000, &nStatus);
    EXPECT_EQ(nStatus, 0);

    /* Pending occurrences are consumed one by one, and discarded. */
    Pulse(nHandle);
    Pulse(nHandle);
    // Time for both pulses to be raised before the poll. The poll takes one occurrence and the
    // discard removes what is left, so the last poll finds nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ZorvanWaitOnEvent(nHandle, 1, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    ZorvanDiscardEvents(nHandle, 1, &nStatus);
    EXPECT_EQ(nStatus, 0);
    ZorvanWaitOnEvent(nHandle, 1, 0, &nStatus);
    EXPECT_EQ(nStatus, ZV_TIMEOUT);
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
}

TEST_F(Sim, Type1BoardsRaiseEventsOnTheirPeriod)
{
    Controls({{"ZORVAN_SIM_EVENT_PERIOD_MS", "10"}});
    short nHandle = Open(1), nStatus = -99;
    g_nCallbacks = 0;
    ZorvanSetEvent(nHandle, 1, 1, CountingCallback, 111, &nStatus);
    auto tStart = std::chrono::steady_clock::now();
    for (int n = 0; n < 5; n++)
    {
        ZorvanWaitOnEvent(nHandle, 1, 1000, &nStatus);
        ASSERT_EQ(nStatus, 0) << "event " << n;
    }
    auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - tStart)
                   .count();
    // The clock starts after the enabling, so the first event may come after less than a whole
    // period. Four full gaps of 10 ms remain between five events, hence 40 and not 50.
    EXPECT_GE(nMs, 40) << "five events of a 10 ms period";
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
    // Read only after the disabling call, which lets a running callback finish; read earlier, the
    // count could still grow and the comparison 40 ms later would fail.
    int nAfterDisable = g_nCallbacks.load();
    EXPECT_GE(nAfterDisable, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(g_nCallbacks.load(), nAfterDisable) << "no callback after disabling";

    /* Period 0: never by themselves. */
    Controls({{"ZORVAN_SIM_EVENT_PERIOD_MS", "0"}});
    // Controls has reset the board, so the event needs a newly opened handle.
    nHandle = Open(2);
    ZorvanSetEvent(nHandle, 1, 1, nullptr, 0, &nStatus);
    ZorvanWaitOnEvent(nHandle, 1, 50, &nStatus);
    EXPECT_EQ(nStatus, ZV_TIMEOUT);
}

/* ZORVAN_SIM_WAIT_TIMEOUT=at-once: a wait that no occurrence can reach
   before its time-out answers that time-out at once, with the status and
   text of the whole wait; a wait that one can reach still gets it. Every
   row waits up to 20 seconds: "at once" is well under half of that. */
struct AtOnceCase : NamedRow
{
    int nSlot;                  /* 7: pulsed by the test; 1: raises its own */
    const char *szDelivery;     /* ZORVAN_SIM_EVENT_DELIVERY */
    const char *szPulseDelayMs; /* ZORVAN_SIM_PULSE_DELAY_MS */
    bool bEnable;
    bool bPulse;
    short nExpected; /* 0: the event came */
};

using SimWaitAtOnce = RowsOf<Sim, AtOnceCase>;

const int AT_ONCE_TIMEOUT_MS = 20000;

TEST_P(SimWaitAtOnce, EndsAtOnceOnlyWhenNoOccurrenceCanCome)
{
    const AtOnceCase &row = GetParam();
    Controls({{"ZORVAN_SIM_WAIT_TIMEOUT", "at-once"},
              {"ZORVAN_SIM_EVENT_DELIVERY", row.szDelivery},
              {"ZORVAN_SIM_PULSE_DELAY_MS", row.szPulseDelayMs},
              {"ZORVAN_SIM_EVENT_PERIOD_MS", "20"}});
    short nHandle = Open(row.nSlot), nStatus = -99;
    if (row.bEnable)
    {
        ZorvanSetEvent(nHandle, 1, 1, CountingCallback, 0, &nStatus);
        ASSERT_EQ(nStatus, 0);
    }
    if (row.bPulse)
    {
        ASSERT_EQ(Pulse(nHandle), 0);
    }
    auto tStart = std::chrono::steady_clock::now();
    ZorvanWaitOnEvent(nHandle, 1, AT_ONCE_TIMEOUT_MS, &nStatus);
    auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - tStart)
                   .count();
    EXPECT_EQ(nStatus, row.nExpected);
    EXPECT_LT(nMs, AT_ONCE_TIMEOUT_MS / 2);
    if (row.nExpected == ZV_TIMEOUT)
    {
        EXPECT_EQ(ErrorText(ZV_TIMEOUT), "No event 1 within 20000 ms");
    }
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SimWaitAtOnce,
    ::testing::Values(
        AtOnceCase{"NothingRaised", 7, "both", "1", true, false, ZV_TIMEOUT},
        AtOnceCase{"EventDisabled", 7, "both", "1", false, true, ZV_TIMEOUT},
        AtOnceCase{"PulseDue", 7, "wait", "50", true, true, 0},
        AtOnceCase{"PulseDueDeliveredToBoth", 7, "both", "50", true, true, 0},
        AtOnceCase{"PulseDueAfterTheTimeOut", 7, "wait", "60000", true, true, ZV_TIMEOUT},
        AtOnceCase{"OccurrencesToCallbacksAlone", 7, "callback", "1", true, true, ZV_TIMEOUT},
        AtOnceCase{"ItsOwnPeriod", 1, "both", "1", true, false, 0}),
    RowName<AtOnceCase>);

/* Without the control, or with a value it does not know (which it warns
   about), a wait waits its whole time-out for nothing, and ends as the
   control's would. */
TEST_F(Sim, WaitTimeoutFullOrUnknownWaitsItsWholeTimeOut)
{
    for (const char *szValue : {"full", "soon"})
    {
        setenv("ZORVAN_SIM_WAIT_TIMEOUT", szValue, 1);
        testing::internal::CaptureStderr();
        SimResetForTests();
        std::string sWarnings = testing::internal::GetCapturedStderr();
        bool bWarned = sWarnings.find("ZORVAN sim: ignoring ZORVAN_SIM_WAIT_TIMEOUT=\"soon\": "
                                      "expected at-once or full") != std::string::npos;
        EXPECT_EQ(bWarned, !strcmp(szValue, "soon")) << sWarnings;
        short nHandle = Open(7), nStatus = -99;
        ZorvanSetEvent(nHandle, 1, 1, nullptr, 0, &nStatus);
        auto tStart = std::chrono::steady_clock::now();
        ZorvanWaitOnEvent(nHandle, 1, 100, &nStatus);
        EXPECT_GE(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(100))
            << szValue;
        EXPECT_EQ(nStatus, ZV_TIMEOUT);
        EXPECT_EQ(ErrorText(ZV_TIMEOUT), "No event 1 within 100 ms");
    }
}

/* Runs in a child process: exit() while a self-raising board's event
   thread is delivering callbacks. */
[[noreturn]] void ExitWithEventsEnabled()
{
    setenv("ZORVAN_SIM_EVENT_PERIOD_MS", "1", 1);
    SimResetForTests();
    short nHandle = 0, nStatus = 0;
    ZorvanInitialize(1, &nHandle, &nStatus);
    ZorvanSetEvent(nHandle, 1, 1, CountingCallback, 111, &nStatus);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Code 3 also proves that callbacks were arriving when the process ended; with 4 the test
    // fails instead of passing without having tried anything.
    exit(g_nCallbacks.load() > 0 ? 3 : 4);
}

TEST_F(Sim, ProcessExitWithEventsEnabledEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithEventsEnabled(), testing::ExitedWithCode(3), "");
}

} // namespace
