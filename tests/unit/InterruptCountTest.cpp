/*
 * InterruptCountTest.cpp - the interrupt counter shared by the driver's
 * callback threads and the main thread: every increment is counted once
 * and prints its own number; once the count is closed a callback neither
 * counts nor prints, and closing waits for a line that a callback began
 * before.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeDriver.h"
#include "Messages.h"
#include "Operations.h"
#include "PrintedNumbers.h"
#include "Zorvan.h"

/* The program the unit's lines on standard error would name. */
const char g_szProgramName[] = "ZorvanExampleC";

namespace
{

/* The numbers of the "Interrupt received #n" lines, in printed order. */
std::vector<int> PrintedCounts(const std::string &sOut)
{
    return NumbersAfter(sOut, "Interrupt received #");
}

/* Each number from nFirst to nLast printed exactly once, in any order. */
void ExpectEachOnce(const std::vector<int> &anCounts, int nFirst, int nLast)
{
    std::set<int> setCounts(anCounts.begin(), anCounts.end());
    EXPECT_EQ(setCounts.size(), anCounts.size()) << "a number was printed twice";
    ASSERT_FALSE(setCounts.empty());
    EXPECT_EQ(*setCounts.begin(), nFirst);
    EXPECT_EQ(*setCounts.rbegin(), nLast);
    EXPECT_EQ(anCounts.size(), (size_t)(nLast - nFirst + 1));
}

bool StartsWith(const std::string &s, const std::string &sPrefix)
{
    return s.compare(0, sPrefix.size(), sPrefix) == 0;
}

TEST(InterruptCount, ConcurrentCallbacksCountEveryEventOnce)
{
    const int nThreads = 8;
    const int nCallsEach = 500;
    nInterruptCount = 0;

    testing::internal::CaptureStdout();
    std::vector<std::thread> aThreads;
    for (int n = 0; n < nThreads; ++n)
        aThreads.emplace_back(
            []
            {
                for (int k = 0; k < nCallsEach; ++k)
                    InterruptCallback(1, 1, 111);
            });
    for (std::thread &thread : aThreads)
        thread.join();
    std::string sOut = testing::internal::GetCapturedStdout();

    EXPECT_EQ(InterruptsCounted(), nThreads * nCallsEach);
    ExpectEachOnce(PrintedCounts(sOut), 1, nThreads * nCallsEach);
}

TEST(InterruptCount, ClosedCountTakesNoCallback)
{
    nInterruptCount = 0;
    testing::internal::CaptureStdout();
    InterruptCallback(1, 1, 111);
    CloseInterruptCount();
    InterruptCallback(1, 1, 111);
    InterruptCallback(1, 1, 111);
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sOut, "Interrupt received #1\r\n");
    EXPECT_EQ(InterruptsCounted(), 1);
}

TEST(InterruptCount, ClosingWaitsForALineBegunBefore)
{
    /* The callback counts, then waits for standard output, which the test
       holds: closing must not return before its line is out. */
    nInterruptCount = 0;
    testing::internal::CaptureStdout();
    flockfile(stdout);
    std::thread callback([] { InterruptCallback(1, 1, 111); });
    while (InterruptsCounted() != 1)
        std::this_thread::yield();
    std::atomic<bool> bClosed(false);
    std::thread closer(
        [&bClosed]
        {
            CloseInterruptCount();
            bClosed = true;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(bClosed.load()) << "closed while a counted line was still to come";
    funlockfile(stdout);
    closer.join();
    callback.join();
    EXPECT_TRUE(bClosed.load());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Interrupt received #1\r\n");
}

TEST(InterruptCount, WaitLoopAndCallbacksTogetherStopAtTheBound)
{
    /* Board type 1: callbacks arrive on four threads while the main thread
       counts its waits. The loop stops once the shared count reaches 100,
       whoever raised it, and no number is printed twice. */
    FakeDriverReset(true);
    setenv("ZORVAN_FAKE_BOARD_TYPE", "1", 1);
    short nHandle = 0;
    short nStatus = -1;
    ZorvanInitialize(0, &nHandle, &nStatus);
    unsetenv("ZORVAN_FAKE_BOARD_TYPE");
    ASSERT_EQ(nStatus, 0);
    /* 80 in all: the waits must count the rest, however the threads are
       scheduled. */
    FakeDriverRaiseCallbacks(4, 20);
    nInterruptCount = 0;

    testing::internal::CaptureStdout();
    short nBoardType = 0;
    nStatus = -1;
    EXPECT_EQ(DemonstrateInterrupts(nHandle, &nBoardType, &nStatus), 0);
    std::string sOut = testing::internal::GetCapturedStdout();

    EXPECT_EQ(nStatus, 0);
    int nWaits = 0;
    std::string sLastSetEvent;
    for (const std::string &sCall : FakeDriverCalls())
    {
        if (StartsWith(sCall, "ZorvanWaitOnEvent("))
        {
            EXPECT_EQ(sCall, "ZorvanWaitOnEvent(nHandle=1, nEvent=1, nTimeout=10000)");
            ++nWaits;
        }
        if (StartsWith(sCall, "ZorvanSetEvent(") && sLastSetEvent.empty())
        {
            EXPECT_EQ(sCall, "ZorvanSetEvent(nHandle=1, nEvent=1, nEnable=1, "
                             "pfnCallback=<function>, nParam=111)");
        }
        if (StartsWith(sCall, "ZorvanSetEvent("))
            sLastSetEvent = sCall;
        /* Only board types 3 and 4 pulse. */
        EXPECT_FALSE(StartsWith(sCall, "ZorvanWrite(")) << "a pulse write on board type 1";
    }
    EXPECT_TRUE(StartsWith(sLastSetEvent,
                           "ZorvanSetEvent(nHandle=1, nEvent=1, nEnable=0, pfnCallback=NULL"))
        << "event 1 was left enabled: " << sLastSetEvent;
    int32_t nFinal = InterruptsCounted();
    EXPECT_GE(nFinal, 100);
    EXPECT_GT(nWaits, 0);
    ExpectEachOnce(PrintedCounts(sOut), 1, nFinal);
}

} // namespace

/* The fakes the demonstration is linked against. */

void CheckStatus(short nStatus)
{
    ASSERT_EQ(nStatus, 0);
}

/* Every run here reaches its bound: a shortfall box is a failure. */
void DisplayMsg(const char *szText)
{
    ADD_FAILURE() << "box: " << szText;
}

void GetDriverText(short nStatus, char *szText, size_t nSize)
{
    snprintf(szText, nSize, "driver text %d", (int)nStatus);
}

void __sleep(unsigned int)
{
}
