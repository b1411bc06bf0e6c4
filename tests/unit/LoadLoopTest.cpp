/*
 * LoadLoopTest.cpp - the configuration load's polling loop, run against the
 * fake driver's scripted load progress and a fake pause: a load that stalls, or whose progress
 * leaves 0 to 100, is given up with exit code 4; one that keeps moving is
 * followed to 100 however long it takes.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "CaseTable.h"
#include "FakeDriver.h"
#include "Messages.h"
#include "Operations.h"
#include "PrintedNumbers.h"
#include "Zorvan.h"

/* The program the unit's lines on standard error would name. */
const char g_szProgramName[] = "ZorvanExampleC";

namespace
{

/* EndProcess, faked: unwinds back into the test with the exit code. */
struct ProcessEnded
{
    int nExitCode;
};

/* The k-th load status query (0 the first, unprinted one) answers the
   script's percentage and status. */
using Answer = FakeLoadAnswer;
int g_nQueries = 0;
unsigned long long g_nSleptMs = 0;
std::vector<std::string> g_asBoxes;

/* A loop gone wrong must fail the test, not hang it. */
const int MAX_QUERIES = 100000;

class LoadLoop : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_nQueries = 0;
        g_nSleptMs = 0;
        g_asBoxes.clear();
        FakeDriverReset(true);
        short nHandle = 0;
        short nStatus = -1;
        ZorvanInitialize(0, &nHandle, &nStatus);
        ASSERT_EQ(nStatus, 0);
        ASSERT_EQ(nHandle, 1);
    }

    void TearDown() override
    {
        unsetenv("ZORVAN_FAKE_FAIL");
    }

    /* Runs the load; returns the exit code it ended the process with, or
       -1 when it returned to the closing line. */
    int RunLoad(std::function<Answer(int)> script)
    {
        FakeDriverScriptLoad(
            [script](int nQuery)
            {
                g_nQueries = nQuery + 1;
                if (nQuery >= MAX_QUERIES)
                    throw ProcessEnded{-1000};
                return script(nQuery);
            });
        short nPercent = 0;
        short nStatus = 0;
        testing::internal::CaptureStdout();
        int nExitCode = -1;
        try
        {
            EXPECT_EQ(LoadConfiguration(1, LOAD_TARGET_VOLATILE, "x.svf", &nPercent, &nStatus), 0);
            m_nLastStatus = nStatus;
        }
        catch (const ProcessEnded &ended)
        {
            nExitCode = ended.nExitCode;
        }
        m_sOut = testing::internal::GetCapturedStdout();
        const std::vector<std::string> &asCalls = FakeDriverCalls();
        /* The call after the test's ZorvanInitialize is the load's. */
        EXPECT_GE(asCalls.size(), 2u);
        if (asCalls.size() >= 2)
        {
            EXPECT_EQ(asCalls[1],
                      "ZorvanLoad(nHandle=1, nTarget=" + std::to_string(LOAD_TARGET_VOLATILE) +
                          ", szFileName=\"x.svf\", nMode=1)");
        }
        return nExitCode;
    }

    /* The progress lines printed, as numbers. */
    std::vector<int> Printed() const
    {
        return NumbersAfter(m_sOut, "FPGA Loading in progress, ");
    }

    void ExpectAbandoned(int nExitCode, int nLastPercent) const
    {
        EXPECT_EQ(nExitCode, 4);
        ASSERT_EQ(g_asBoxes.size(), 2u);
        EXPECT_NE(g_asBoxes[0].find(" " + std::to_string(nLastPercent) + " percent"),
                  std::string::npos)
            << g_asBoxes[0];
        EXPECT_EQ(g_asBoxes[1], "Aborting the program...");
    }

    std::string m_sOut;
    short m_nLastStatus = 0;
};

TEST_F(LoadLoop, StallOf60SecondsIsGivenUp)
{
    /* 10, 20, 30, then 30 for ever: given up 60 seconds after the last
       change, not before. */
    int nExitCode = RunLoad(
        [](int nQuery) {
            return Answer{(short)(nQuery < 3 ? 10 * (nQuery + 1) : 30), 0};
        });
    ExpectAbandoned(nExitCode, 30);
    std::vector<int> anPrinted = Printed();
    ASSERT_FALSE(anPrinted.empty());
    EXPECT_EQ(anPrinted.front(), 20);
    /* The query that brought 30 started the stall; 60 unchanged polls of
       one second each follow it. */
    EXPECT_EQ(anPrinted.size(), 2u + 60u);
    EXPECT_EQ(g_nSleptMs, (2ull + 60ull) * 1000ull);
}

TEST_F(LoadLoop, StallFromTheFirstAnswerIsGivenUp)
{
    int nExitCode = RunLoad([](int) { return Answer{0, 0}; });
    ExpectAbandoned(nExitCode, 0);
    EXPECT_EQ(g_nSleptMs, 60000ull);
}

struct OutOfRange : NamedRow
{
    std::vector<short> anScript; /* the last entry repeats */
};

using LoadLoopOutOfRange = RowsOf<LoadLoop, OutOfRange>;

TEST_P(LoadLoopOutOfRange, IsGivenUpAtOnce)
{
    std::vector<short> anScript = GetParam().anScript;
    int nExitCode = RunLoad(
        [anScript](int nQuery)
        {
            size_t n = (size_t)nQuery < anScript.size() ? (size_t)nQuery : anScript.size() - 1;
            return Answer{anScript[n], 0};
        });
    ExpectAbandoned(nExitCode, anScript.back());
    /* The value that left the range is printed once, then the load ends. */
    std::vector<int> anPrinted = Printed();
    ASSERT_FALSE(anPrinted.empty());
    EXPECT_EQ(anPrinted.back(), anScript.back());
    EXPECT_EQ(anPrinted.size(), anScript.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Values, LoadLoopOutOfRange,
                         ::testing::Values(OutOfRange{"Above100", {10, 40, 101}},
                                           OutOfRange{"Negative", {10, 40, -1}},
                                           OutOfRange{"Largest", {0, 32767}},
                                           OutOfRange{"Smallest", {0, 50, -32768}}),
                         RowName<OutOfRange>);

/* Given up with a failing last query: the box names its status and the
   driver's text; with a passing one it names none. */
struct GivenUp : NamedRow
{
    Answer last; /* the answer that repeats */
    const char *szBoxEnd;
};

using LoadLoopGivenUp = RowsOf<LoadLoop, GivenUp>;

TEST_P(LoadLoopGivenUp, NamesTheLastQuerysStatus)
{
    Answer last = GetParam().last;
    int nExitCode = RunLoad([last](int nQuery) { return nQuery < 2 ? Answer{20, 0} : last; });
    ExpectAbandoned(nExitCode, last.nPercent);
    ASSERT_FALSE(g_asBoxes.empty());
    const std::string sEnd = GetParam().szBoxEnd;
    ASSERT_GE(g_asBoxes[0].size(), sEnd.size()) << g_asBoxes[0];
    EXPECT_EQ(g_asBoxes[0].substr(g_asBoxes[0].size() - sEnd.size()), sEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, LoadLoopGivenUp,
    ::testing::Values(
        GivenUp{"StallWithFailingQuery",
                {0, -5},
                "stood still for 60 seconds at 0 percent; the last progress query gave status -5 "
                "(driver text -5)."},
        GivenUp{"StallWithPassingQuery", {20, 0}, "stood still for 60 seconds at 20 percent."},
        GivenUp{"OutOfRangeWithFailingQuery",
                {101, 7},
                "outside 0 to 100 at 101 percent; the last progress query gave status 7 (driver "
                "text 7)."}),
    RowName<GivenUp>);

TEST_F(LoadLoop, SlowLoadReaching100After200PollsCompletes)
{
    /* One percent every second poll: 200 polls, over three minutes of
       polling, never still for long. */
    int nExitCode = RunLoad([](int nQuery) { return Answer{(short)(nQuery / 2), 0}; });
    EXPECT_EQ(nExitCode, -1);
    EXPECT_TRUE(g_asBoxes.empty());
    std::vector<int> anPrinted = Printed();
    ASSERT_EQ(anPrinted.size(), 200u);
    EXPECT_EQ(anPrinted.back(), 100);
    EXPECT_EQ(g_nSleptMs, 200000ull);
}

TEST_F(LoadLoop, ProgressStillFor59SecondsAtATimeIsNotCutShort)
{
    /* One step every 60 polls: 59 unchanged polls between changes, just
       short of the limit. */
    int nExitCode = RunLoad(
        [](int nQuery)
        {
            int nPercent = 90 + nQuery / 60;
            return Answer{(short)(nPercent > 100 ? 100 : nPercent), 0};
        });
    EXPECT_EQ(nExitCode, -1);
    EXPECT_TRUE(g_asBoxes.empty());
    std::vector<int> anPrinted = Printed();
    ASSERT_FALSE(anPrinted.empty());
    EXPECT_EQ(anPrinted.back(), 100);
    EXPECT_EQ(anPrinted.size(), 10u * 60u);
}

TEST_F(LoadLoop, FailingQueriesDoNotEndTheLoopAndTheLastStatusStays)
{
    int nExitCode = RunLoad(
        [](int nQuery)
        {
            if (nQuery < 3)
                return Answer{(short)(nQuery * 30), -13};
            return Answer{100, -5};
        });
    EXPECT_EQ(nExitCode, -1);
    EXPECT_TRUE(g_asBoxes.empty());
    EXPECT_EQ(Printed(), (std::vector<int>{30, 60, 100}));
    EXPECT_EQ(m_nLastStatus, -5);
}

TEST_F(LoadLoop, HundredAtTheFirstQueryPrintsNothingAndDoesNotPause)
{
    int nExitCode = RunLoad([](int) { return Answer{100, 0}; });
    EXPECT_EQ(nExitCode, -1);
    EXPECT_EQ(m_sOut, "");
    EXPECT_EQ(g_nSleptMs, 0ull);
    EXPECT_EQ(g_nQueries, 1);
}

TEST_F(LoadLoop, FailedLoadQueriesNothing)
{
    setenv("ZORVAN_FAKE_FAIL", "ZorvanLoad:-9", 1);
    int nExitCode = RunLoad([](int) { return Answer{100, 0}; });
    EXPECT_EQ(nExitCode, -9);
    EXPECT_EQ(g_nQueries, 0);
}

} // namespace

/* The fakes the loop is linked against. */

const char g_szAborting[] = "Aborting the program...";

void DisplayMsg(const char *szText)
{
    g_asBoxes.push_back(szText);
}

void GetDriverText(short nStatus, char *szText, size_t nSize)
{
    snprintf(szText, nSize, "driver text %d", (int)nStatus);
}

void CheckStatus(short nStatus)
{
    if (nStatus != 0)
        throw ProcessEnded{nStatus};
}

void EndProcess(int nExitCode)
{
    throw ProcessEnded{nExitCode};
}

void __sleep(unsigned int nMilliseconds)
{
    g_nSleptMs += nMilliseconds;
}
