/*
 * OutputTest.cpp - standard output that cannot be written: a full disk, a
 * closed descriptor, a pipe whose reader has gone. The run says so on
 * standard error, and a run that would have passed fails with 7; any
 * other outcome keeps its own exit code.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

// Runs the program with a standard output that fails, then checks its exit code and its exact
// standard error text. Each row of the table becomes one run of the parameterized test against the
// simulated board, where a run that would have passed must end with 7 and a failed compare must
// keep its 2. Two separate tests cover a failed register read, and the signal that ends the
// process before it can report anything.
struct LostOutputCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *szName;
    std::vector<std::string> asArgs;
    std::vector<std::string> asControls;
    StdoutTarget stdoutTo;
    int nExitCode;
    const char *szReason;
};

// Must stay in the namespace of LostOutputCase: googletest finds it by argument lookup, and would
// otherwise print the row's raw bytes.
void PrintTo(const LostOutputCase &c, std::ostream *pOut)
{
    *pOut << c.szName;
}

class LostOutput : public ProgramTest, public ::testing::WithParamInterface<LostOutputCase>
{
};

TEST_P(LostOutput, IsReportedAndFailsARunThatPassed)
{
    const LostOutputCase &c = GetParam();
    RunOptions options;
    options.stdoutTo = c.stdoutTo;
    // RunSim also fails the test on a hang or an unexpected signal, so a broken pipe must come
    // back as a write error here.
    RunResult result = RunSim(c.asArgs, c.asControls, options);
    EXPECT_EQ(result.nExitCode, c.nExitCode);
    EXPECT_EQ(result.sErr,
              std::string("ZorvanExampleC: cannot write standard output: ") + c.szReason + "\n");
    /* Every trace line is a driver call: none of the program's output
       found its way into the driver's files. */
    for (const std::string &sLine : Trace())
        EXPECT_EQ(sLine.rfind("Zorvan", 0), 0u) << sLine;
}

// The system's texts for ENOSPC, EBADF and EPIPE, compared letter for letter.
const char NO_SPACE[] = "No space left on device";
const char BAD_DESCRIPTOR[] = "Bad file descriptor";
const char BROKEN_PIPE[] = "Broken pipe";
const std::vector<std::string> CORRUPT = {"ZORVAN_SIM_CORRUPT_WORD=3"};
/* Half the lines come from the driver's callback thread. */
const std::vector<std::string> BOTH = {"ZORVAN_SIM_EVENT_DELIVERY=both"};

INSTANTIATE_TEST_SUITE_P(
    Table, LostOutput,
    ::testing::Values(
        LostOutputCase{"SumToFullDisk", {"7", "SUM"}, {}, STDOUT_FULL_DEVICE, 7, NO_SPACE},
        LostOutputCase{"SumToClosedDescriptor", {"7", "SUM"}, {}, STDOUT_CLOSED, 7, BAD_DESCRIPTOR},
        LostOutputCase{"SumToPipeWithoutReader",
                       {"7", "SUM"},
                       {},
                       STDOUT_READER_GONE_SIGPIPE_IGNORED,
                       7,
                       BROKEN_PIPE},
        LostOutputCase{"CompareFailureToFullDisk",
                       {"7", "DMA_READ", "64"},
                       CORRUPT,
                       STDOUT_FULL_DEVICE,
                       2,
                       NO_SPACE},
        LostOutputCase{"CompareFailureToClosedDescriptor",
                       {"7", "DMA_WRITE", "64"},
                       CORRUPT,
                       STDOUT_CLOSED,
                       2,
                       BAD_DESCRIPTOR},
        LostOutputCase{
            "InterruptToFullDisk", {"7", "INTERRUPT"}, BOTH, STDOUT_FULL_DEVICE, 7, NO_SPACE},
        LostOutputCase{"InterruptToClosedDescriptor",
                       {"7", "INTERRUPT"},
                       BOTH,
                       STDOUT_CLOSED,
                       7,
                       BAD_DESCRIPTOR},
        LostOutputCase{"InterruptToPipeWithoutReader",
                       {"7", "INTERRUPT"},
                       BOTH,
                       STDOUT_READER_GONE_SIGPIPE_IGNORED,
                       7,
                       BROKEN_PIPE}),
    [](const ::testing::TestParamInfo<LostOutputCase> &info)
    { return std::string(info.param.szName); });

TEST_F(ProgramTest, LostOutputOfAFailedRunKeepsItsExitCode)
{
    RunOptions options;
    options.stdoutTo = STDOUT_FULL_DEVICE;
    RunResult result =
        RunSim({"7", "READ_REG", "0"}, {"ZORVAN_SIM_FAIL=ZorvanReadRegister:1:-7"}, options);
    // An exit status keeps only the low eight bits, so the driver's -7 arrives as 256 - 7 = 249,
    // and the lost output does not turn it into 7.
    EXPECT_EQ(result.nExitCode, 249);
    EXPECT_EQ(result.sErr,
              std::string("ZorvanExampleC: cannot write standard output: ") + NO_SPACE + "\n");
}

// Calls RunProgram without the fixture, whose check expects no signal unless told otherwise. With
// SIGPIPE not ignored, the write kills the process, so standard error stays empty.
TEST(LostOutputDefault, SigpipeAtItsDefaultEndsTheProcess)
{
    RunOptions options;
    options.stdoutTo = STDOUT_READER_GONE;
    RunResult result = RunProgram({"7", "SUM"}, {}, options);
    EXPECT_EQ(result.nSignal, SIGPIPE);
    EXPECT_EQ(result.sErr, "");
}

} // namespace
