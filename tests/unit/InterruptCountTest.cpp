/*
 * InterruptCountTest.cpp - the interrupt counter shared by the driver's
 * callback threads and the main thread: every increment is counted once
 * and prints its own number.
 */
#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"

namespace
{

/* The numbers of the "Interrupt received #n" lines, in printed order. */
std::vector<int> PrintedCounts(const std::string &sOut)
{
    std::vector<int> anCounts;
    const std::string sPrefix = "Interrupt received #";
    size_t nAt = 0;
    while ((nAt = sOut.find(sPrefix, nAt)) != std::string::npos)
    {
        nAt += sPrefix.size();
        anCounts.push_back(std::stoi(sOut.substr(nAt)));
    }
    return anCounts;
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

/* Callback threads that the fake driver runs while event 1 is enabled. */
std::vector<std::thread> g_aThreads;
std::atomic<bool> g_bEnabled(false);
short g_nBoardType = 1;
int g_nWaits = 0;

void StopCallbackThreads()
{
    g_bEnabled = false;
    for (std::thread &thread : g_aThreads)
        thread.join();
    g_aThreads.clear();
}

TEST(InterruptCount, ConcurrentCallbacksCountEveryEventOnce)
{
    const int nThreads = 8;
    const int nCallsEach = 500;
    int32_t nBefore = nInterruptCount.load();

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

    EXPECT_EQ(nInterruptCount.load(), nBefore + nThreads * nCallsEach);
    ExpectEachOnce(PrintedCounts(sOut), nBefore + 1, nBefore + nThreads * nCallsEach);
}

TEST(InterruptCount, WaitLoopAndCallbacksTogetherStopAtTheBound)
{
    /* Board type 1: callbacks arrive on four threads while the main thread
       counts its waits. The loop stops once the shared count reaches 100,
       whoever raised it, and no number is printed twice. */
    g_nBoardType = 1;
    g_nWaits = 0;
    int32_t nBefore = nInterruptCount.load();
    nInterruptCount = 0;

    testing::internal::CaptureStdout();
    short nBoardType = 0;
    short nStatus = -1;
    EXPECT_EQ(DemonstrateInterrupts(1, &nBoardType, &nStatus), 0);
    std::string sOut = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(g_bEnabled.load()) << "event 1 was left enabled";
    EXPECT_EQ(nStatus, 0);
    int32_t nFinal = nInterruptCount.load();
    EXPECT_GE(nFinal, 100);
    EXPECT_GT(g_nWaits, 0);
    ExpectEachOnce(PrintedCounts(sOut), 1, nFinal);
    nInterruptCount = nBefore;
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

void GetDriverText(short nStatus, char *szText)
{
    snprintf(szText, 128, "driver text %d", (int)nStatus);
}

void __sleep(unsigned int)
{
}

extern "C"
{

    int ZORVAN_CALL ZorvanGetBoardType(int, short *pnBoardType, short *pnStatus)
    {
        *pnBoardType = g_nBoardType;
        *pnStatus = 0;
        return 0;
    }

    int ZORVAN_CALL ZorvanSetEvent(int, int nEvent, int nEnable, ZORVAN_EVENT_CALLBACK pfnCallback,
                                   int nParam, short *pnStatus)
    {
        EXPECT_EQ(nEvent, 1);
        if (nEnable == 1)
        {
            EXPECT_EQ(nParam, 111);
            g_bEnabled = true;
            for (int n = 0; n < 4; ++n)
                g_aThreads.emplace_back(
                    [pfnCallback]
                    {
                        /* 80 in all: the waits must count the rest,
                           however the threads are scheduled. */
                        for (int k = 0; k < 20 && g_bEnabled.load(); ++k)
                        {
                            pfnCallback(1, 1, 111);
                            std::this_thread::yield();
                        }
                    });
        }
        else
        {
            EXPECT_EQ(pfnCallback, nullptr);
            StopCallbackThreads();
        }
        *pnStatus = 0;
        return 0;
    }

    int ZORVAN_CALL ZorvanWaitOnEvent(int, int nEvent, int nTimeout, short *pnStatus)
    {
        EXPECT_EQ(nEvent, 1);
        EXPECT_EQ(nTimeout, 10000);
        ++g_nWaits;
        *pnStatus = 0;
        return 0;
    }

    int ZORVAN_CALL ZorvanDiscardEvents(int, int nEvent, short *pnStatus)
    {
        EXPECT_EQ(nEvent, 1);
        *pnStatus = 0;
        return 0;
    }

    /* Only board types 3 and 4 pulse; this test runs type 1. */
    int ZORVAN_CALL ZorvanWrite(int, int, int, const uint32_t *, int, int, short *pnStatus)
    {
        ADD_FAILURE() << "no pulse write on board type 1";
        *pnStatus = 0;
        return 0;
    }

} // extern "C"
