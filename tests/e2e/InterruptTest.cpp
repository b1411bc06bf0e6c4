/*
 * InterruptTest.cpp - INTERRUPT end to end where the outcome is a bound,
 * not a fixed text: the events a self-raising board delivers to the
 * callback during the program's pause. The fixed cases are in
 * cases/interrupt.test.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProgramTest.h"

namespace
{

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
    ExpectCalls(Trace(),
                {"ZorvanInitialize", "ZorvanGetBoardType *pnBoardType=2",
                 "ZorvanSetEvent nHandle=1 nEvent=1 nEnable=1 pfnCallback=<function> nParam=111",
                 "ZorvanDiscardEvents nHandle=1 nEvent=1",
                 "ZorvanSetEvent nHandle=1 nEvent=1 nEnable=0 pfnCallback=NULL nParam=0"});
}

} // namespace
