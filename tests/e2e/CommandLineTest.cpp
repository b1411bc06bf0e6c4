/*
 * CommandLineTest.cpp - the fake driver takes the simulated board's
 * place at run time, which the command-line cases of cases/ rely on.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

const std::string SUMMARY_LINE = "Board Summary: fake driver.\n";

TEST_F(ProgramTest, FakeDriverTakesTheSimulatedBoardsPlace)
{
    /* The same binary, first with the simulated board it was linked
       against, then with the fake driver in front of it. */
    RunResult sim = RunSim({"7", "SUM"});
    EXPECT_EQ(sim.nExitCode, 0);
    EXPECT_FALSE(Trace().empty());
    EXPECT_TRUE(Record().empty());
    EXPECT_NE(sim.sOut, SUMMARY_LINE + ClosingLine(0));

    std::remove(TraceFile().c_str());
    RunResult recording = RunFake({"7", "SUM"});
    EXPECT_EQ(recording.nExitCode, 0);
    EXPECT_EQ(recording.sOut, SUMMARY_LINE + ClosingLine(0));
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Record().size(), 2u);
}

} // namespace
