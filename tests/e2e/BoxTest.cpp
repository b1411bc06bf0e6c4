/*
 * BoxTest.cpp - the terminal stand-in's message boxes wait for Enter only
 * where a person can see them: standard input and standard error both
 * terminals. A box written to a file must not hold the run, and help asked
 * for is no box at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "ProgramTest.h"

namespace
{

const char PROMPT[] = "Press Enter to continue...";

TEST_F(ProgramTest, BoxWithStandardErrorRedirectedDoesNotWait)
{
    /* A terminal to type on, nothing typed: a wait would time out. */
    RunOptions options;
    options.terminal = TERMINAL_STDIN;
    options.nTimeoutMs = 5000;
    RunResult result = RunSim({"7", "READ_REG", "abc"}, {}, options);
    EXPECT_EQ(result.nExitCode, 1);
    /* Exactly the two boxes: no prompt, and no bell in a file. */
    ASSERT_EQ(result.sErr.rfind("[Zorvan example program]\nThe parameter \"abc\"", 0), 0u)
        << result.sErr;
    EXPECT_EQ(result.sErr.find(PROMPT), std::string::npos) << result.sErr;
    EXPECT_EQ(result.sErr.find('\a'), std::string::npos) << result.sErr;
    EXPECT_EQ(result.sErr.substr(result.sErr.size() - Box(UsageText()).size()), Box(UsageText()));
}

TEST(BoxOnATerminal, WaitsForEnter)
{
    RunOptions options;
    options.terminal = TERMINAL_STDIN_AND_STDERR;
    options.nTimeoutMs = 3000;
    RunResult waiting = RunProgram({}, {}, options);
    EXPECT_TRUE(waiting.bTimedOut) << "the usage box did not wait; exit code " << waiting.nExitCode;

    options.sTerminalInput = "\n";
    options.nTimeoutMs = 30000;
    RunResult answered = RunProgram({}, {}, options);
    EXPECT_FALSE(answered.bTimedOut);
    EXPECT_EQ(answered.nExitCode, 1);
}

/* Help asked for is no box: it neither waits on a terminal nor needs one,
   and it reaches standard output whole. */
TEST(HelpOnATerminal, NeitherWaitsNorEndsWithFailure)
{
    std::string sUsage;
    for (char c : UsageText())
        if (c != '\r')
            sUsage += c;
    for (const char *szHelp : {"--help", "-h"})
    {
        RunOptions options;
        options.terminal = TERMINAL_STDIN_AND_STDERR;
        options.nTimeoutMs = 5000;
        RunResult result = RunProgram({szHelp}, {}, options);
        EXPECT_FALSE(result.bTimedOut) << szHelp << " waited";
        EXPECT_EQ(result.nExitCode, 0) << szHelp;
        EXPECT_EQ(result.sOut, sUsage) << szHelp;
    }
}

} // namespace
