/*
 * InterruptTest.cpp - INTERRUPT end to end against the simulated board:
 * events counted by the callback alone, by the waits alone and by both,
 * the bound on each board type, and the disabling call on every path.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

const ExpectedCall ENABLE = "ZorvanSetEvent nHandle=1 nEvent=1 nEnable=1 pfnCallback=<function> "
                            "nParam=111";
const ExpectedCall DISABLE =
    "ZorvanSetEvent nHandle=1 nEvent=1 nEnable=0 pfnCallback=NULL nParam=0";
const ExpectedCall PULSE = "ZorvanWrite nHandle=1 nSpace=1 nOffset=1004 nWidth=4 nCount=1";

/* Board types 3 and 4: the program pulses, then waits; nPulses passes, the
   last wait ending with nLastWait. */
std::vector<ExpectedCall> PulseCalls(int nPulses, int nLastWait)
{
    std::vector<ExpectedCall> asCalls = {"ZorvanInitialize", "ZorvanGetBoardType", ENABLE};
    for (int n = 1; n <= nPulses; ++n)
    {
        asCalls.push_back(PULSE);
        asCalls.push_back(PULSE);
        asCalls.push_back("ZorvanWaitOnEvent nHandle=1 nEvent=1 nTimeout=1000 nStatus=" +
                          std::to_string(n == nPulses ? nLastWait : 0));
    }
    asCalls.push_back(DISABLE);
    return asCalls;
}

struct PulseCase
{
    const char *szName;
    const char *szSlot;
    std::vector<std::string> asControls;
    int nLines;
    int nPulses;
    int nLastWait;
    /* Fewer than ten counted: the call that failed first and its status. */
    const char *szFirstFailure = nullptr;
    int nFailureStatus = 0;
};

/* The box after the disabling call, with the driver's text that the
   run's last call fetched. */
std::string ShortfallBox(int nCount, int nTarget, const std::string &sCall, int nStatus,
                         const std::vector<std::string> &asTrace)
{
    return Box("INTERRUPT counted " + std::to_string(nCount) + " of " + std::to_string(nTarget) +
               " events: " + sCall + " gave status " + std::to_string(nStatus) + " (" +
               DriverText(asTrace) + ").");
}

void PrintTo(const PulseCase &c, std::ostream *pOut)
{
    *pOut << c.szName;
}

class PulsedInterrupts : public ProgramTest, public ::testing::WithParamInterface<PulseCase>
{
};

TEST_P(PulsedInterrupts, CountEachEventOnceUpToTenAndSayWhenShort)
{
    const PulseCase &c = GetParam();
    RunResult result = RunSim({c.szSlot, "INTERRUPT"}, c.asControls);
    std::vector<std::string> asTrace = Trace();
    EXPECT_EQ(result.sOut, InterruptLines(c.nLines) + ClosingLine(0));
    std::vector<ExpectedCall> asCalls = PulseCalls(c.nPulses, c.nLastWait);
    if (c.szFirstFailure == nullptr)
    {
        EXPECT_EQ(result.sErr, "");
        EXPECT_EQ(result.nExitCode, 0);
    }
    else
    {
        EXPECT_EQ(result.sErr,
                  ShortfallBox(c.nLines, 10, c.szFirstFailure, c.nFailureStatus, asTrace));
        EXPECT_EQ(result.nExitCode, 6);
        asCalls.push_back("ZorvanGetErrorString nError=" + std::to_string(c.nFailureStatus));
    }
    ExpectCalls(asTrace, asCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PulsedInterrupts,
    ::testing::Values(
        /* One line per wait: ten pulses. */
        PulseCase{"WaitsAlone", "7", {"ZORVAN_SIM_EVENT_DELIVERY=wait"}, 10, 10, 0},
        /* Two lines per event, callback first: five pulses reach ten. */
        PulseCase{"CallbackAndWait", "7", {"ZORVAN_SIM_EVENT_DELIVERY=both"}, 10, 5, 0},
        PulseCase{"CallbackAndWaitType4", "8", {}, 10, 5, 0},
        /* The callback counts the first event; the wait sees none and its
           time-out ends the loop with one event of ten. */
        PulseCase{"CallbackAlone",
                  "7",
                  {"ZORVAN_SIM_EVENT_DELIVERY=callback"},
                  1,
                  1,
                  -13,
                  "ZorvanWaitOnEvent",
                  -13},
        PulseCase{"FirstWaitFails",
                  "7",
                  {"ZORVAN_SIM_EVENT_DELIVERY=wait", "ZORVAN_SIM_FAIL=ZorvanWaitOnEvent:1:-12"},
                  0,
                  1,
                  -12,
                  "ZorvanWaitOnEvent",
                  -12},
        PulseCase{"FifthWaitFails",
                  "7",
                  {"ZORVAN_SIM_EVENT_DELIVERY=wait", "ZORVAN_SIM_FAIL=ZorvanWaitOnEvent:5:-5"},
                  4,
                  5,
                  -5,
                  "ZorvanWaitOnEvent",
                  -5},
        /* The event never enabled: the pulse raises nothing, and the box
           names the enabling call, not the time-out that followed. */
        PulseCase{"EnablingFails",
                  "7",
                  {"ZORVAN_SIM_EVENT_DELIVERY=wait", "ZORVAN_SIM_FAIL=ZorvanSetEvent:1:-5"},
                  0,
                  1,
                  -13,
                  "ZorvanSetEvent",
                  -5},
        /* The write of 1 lost: no edge, no event. */
        PulseCase{"PulseWriteFails",
                  "7",
                  {"ZORVAN_SIM_EVENT_DELIVERY=wait", "ZORVAN_SIM_FAIL=ZorvanWrite:2:-4"},
                  0,
                  1,
                  -13,
                  "ZorvanWrite",
                  -4},
        /* The first write of 0 lost: the register held 0 already, all ten
           events come, and a failure that cost nothing is not reported. */
        PulseCase{"LostWriteThatCostNothing",
                  "7",
                  {"ZORVAN_SIM_EVENT_DELIVERY=wait", "ZORVAN_SIM_FAIL=ZorvanWrite:1:-4"},
                  10,
                  10,
                  0}),
    [](const ::testing::TestParamInfo<PulseCase> &info) { return std::string(info.param.szName); });

TEST_F(ProgramTest, InterruptClosingLineShowsTheDisablingCall)
{
    RunResult result = RunSim({"7", "INTERRUPT"}, {"ZORVAN_SIM_EVENT_DELIVERY=wait",
                                                   "ZORVAN_SIM_FAIL=ZorvanSetEvent:2:-18"});
    EXPECT_EQ(result.sOut, InterruptLines(10) + ClosingLine(-18));
    EXPECT_EQ(result.nExitCode, 256 - 18);
}

/* Board types 1 and 2 raise events by themselves: one pause of a second,
   then waits of up to 10 s, up to 100 events, then the events are
   discarded and disabled. */
TEST_F(ProgramTest, SelfRaisedEventsCountedByTheWaitsStopAt100)
{
    RunResult result = RunSim({"1", "INTERRUPT"},
                              {"ZORVAN_SIM_EVENT_DELIVERY=wait", "ZORVAN_SIM_EVENT_PERIOD_MS=1"});
    EXPECT_EQ(result.sOut, InterruptLines(100) + ClosingLine(0));
    EXPECT_EQ(result.nExitCode, 0);
    std::vector<ExpectedCall> asCalls = {"ZorvanInitialize", "ZorvanGetBoardType *pnBoardType=1",
                                         ENABLE};
    for (int n = 0; n < 100; ++n)
        asCalls.push_back("ZorvanWaitOnEvent nHandle=1 nEvent=1 nTimeout=10000 nStatus=0");
    asCalls.push_back("ZorvanDiscardEvents nHandle=1 nEvent=1");
    asCalls.push_back(DISABLE);
    ExpectCalls(Trace(), asCalls);
}

TEST_F(ProgramTest, SelfRaisedEventsCountedByTheCallbackDuringThePauseSkipTheWaits)
{
    RunResult result = RunSim({"2", "INTERRUPT"}, {"ZORVAN_SIM_EVENT_PERIOD_MS=1"});
    EXPECT_EQ(result.nExitCode, 0);
    /* The callback counted at least 100 in the pause, in order, without a
       gap; the wait loop never ran. */
    const std::string sClosing = ClosingLine(0);
    ASSERT_GE(result.sOut.size(), sClosing.size());
    EXPECT_EQ(result.sOut.substr(result.sOut.size() - sClosing.size()), sClosing);
    size_t nLines = 0;
    for (size_t n = 0; (n = result.sOut.find("Interrupt received #", n)) != std::string::npos; ++n)
        ++nLines;
    EXPECT_GE(nLines, 100u);
    EXPECT_EQ(result.sOut, InterruptLines((int)nLines) + sClosing);
    ExpectCalls(Trace(), {"ZorvanInitialize", "ZorvanGetBoardType *pnBoardType=2", ENABLE,
                          "ZorvanDiscardEvents nHandle=1 nEvent=1", DISABLE});
}

TEST_F(ProgramTest, SelfRaisedEventsFirstWaitFailing)
{
    RunResult result = RunSim({"1", "INTERRUPT"}, {"ZORVAN_SIM_EVENT_PERIOD_MS=0",
                                                   "ZORVAN_SIM_FAIL=ZorvanWaitOnEvent:1:-13"});
    std::vector<std::string> asTrace = Trace();
    EXPECT_EQ(result.sOut, ClosingLine(0));
    EXPECT_EQ(result.sErr, ShortfallBox(0, 100, "ZorvanWaitOnEvent", -13, asTrace));
    EXPECT_EQ(result.nExitCode, 6);
    ExpectCalls(asTrace, {"ZorvanInitialize", "ZorvanGetBoardType", ENABLE,
                          "ZorvanWaitOnEvent nTimeout=10000 nStatus=-13",
                          "ZorvanDiscardEvents nHandle=1 nEvent=1", DISABLE,
                          "ZorvanGetErrorString nError=-13 nSize=128"});
}

/* The disabling call's status still shows in the closing line, and the
   shortfall, not that status, gives the exit code. */
TEST_F(ProgramTest, ShortfallAndAFailingDisablingCall)
{
    RunResult result = RunSim({"7", "INTERRUPT"}, {"ZORVAN_SIM_EVENT_DELIVERY=wait",
                                                   "ZORVAN_SIM_FAIL=ZorvanWaitOnEvent:3:-5,"
                                                   "ZorvanSetEvent:2:-18"});
    std::vector<std::string> asTrace = Trace();
    EXPECT_EQ(result.sOut, InterruptLines(2) + ClosingLine(-18));
    EXPECT_EQ(result.sErr, ShortfallBox(2, 10, "ZorvanWaitOnEvent", -5, asTrace));
    EXPECT_EQ(result.nExitCode, 6);
}

} // namespace
