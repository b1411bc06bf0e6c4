/*
 * OperationsTest.cpp - the operations run end to end against the simulated
 * board: the driver calls made, in order and with their values, the
 * output, the boxes and the exit code, on the main paths, after failures
 * and on the edge cases that matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

const std::string ABORTING = "Aborting the program...";

/* The failed checked calls, the DMA sequences and compares, the refusals
   by board type, the I/O bank values, the single-word accesses and the
   scripted loads are cases of cases/failed-calls.test, dma.test,
   refusals.test, bypass.test, word-access.test, load.test and
   operations.test. */

TEST_F(ProgramTest, FailingErrorTextQueryStillNamesTheStatus)
{
    RunResult result = RunSim({"7", "SUM"}, {"ZORVAN_SIM_FAIL=ZorvanGetBoardSummary:1:-5",
                                             "ZORVAN_SIM_ERROR_STRING_STATUS=-3"});
    EXPECT_EQ(result.sOut, "");
    EXPECT_EQ(result.nExitCode, ExitCodeOf(-5));
    const std::string sTitle = "[Zorvan example program]\n";
    const std::string sTail = Box(ABORTING);
    ASSERT_GT(result.sErr.size(), sTitle.size() + sTail.size());
    EXPECT_EQ(result.sErr.substr(0, sTitle.size()), sTitle);
    EXPECT_EQ(result.sErr.substr(result.sErr.size() - sTail.size()), sTail);
    std::string sFirstBox =
        result.sErr.substr(sTitle.size(), result.sErr.size() - sTitle.size() - sTail.size());
    EXPECT_NE(sFirstBox.find("-5"), std::string::npos) << sFirstBox;
    EXPECT_EQ(sFirstBox.find('\n'), sFirstBox.size() - 1) << "one line of text: " << sFirstBox;
}

/* ---- DMA buffers ---- */

TEST_F(ProgramTest, DmaBuffersThatCannotBeAllocatedEndWithFive)
{
    if (ZORVAN_SANITIZER[0] != '\0')
        GTEST_SKIP() << "the " ZORVAN_SANITIZER " sanitizer's shadow memory cannot be mapped "
                        "under the limit; the fuzz run reaches the same no-memory path";
    /* The largest byte count, with the address space kept small so that
       the allocation fails. */
    RunOptions options;
    options.nAddressSpaceLimit = 512ull << 20;
    RunResult result = RunSim({"7", "DMA_WRITE", "4294967295"}, {}, options);
    EXPECT_EQ(result.nExitCode, 5);
    EXPECT_EQ(result.sOut, "");
    EXPECT_EQ(result.sErr.rfind("[Zorvan example program]\n", 0), 0u) << result.sErr;
    EXPECT_NE(result.sErr.find("4294967295"), std::string::npos) << result.sErr;
    ExpectCalls(Trace(), {"ZorvanInitialize nSlot=7", "ZorvanGetBoardType"});
}

/* ---- Configuration load ---- */

TEST_F(ProgramTest, LoadOfAMissingFileShowsTheDriverText)
{
    RunResult result = RunSim({"7", "LOAD_VOLATILE", "NoSuchConfiguration.svf"});
    EXPECT_EQ(result.sOut, "");
    EXPECT_EQ(result.nExitCode, ExitCodeOf(-9));
    ASSERT_EQ(result.sErr.rfind("[Zorvan example program]\n", 0), 0u) << result.sErr;
    EXPECT_NE(result.sErr.find("NoSuchConfiguration.svf"), std::string::npos) << result.sErr;
    EXPECT_EQ(result.sErr.substr(result.sErr.size() - Box(ABORTING).size()), Box(ABORTING));
    ExpectCalls(Trace(), {"ZorvanInitialize", "ZorvanLoad nStatus=-9", "ZorvanGetErrorString"});
}

/* A file name that would retitle the terminal and ring its bell: the
   driver's text that quotes it reaches standard error with every control
   byte escaped, whatever standard error is. */
TEST_F(ProgramTest, LoadOfAFileNamedWithControlBytesShowsThemEscaped)
{
    TempDir dir;
    const std::string sName = "e\x1b]0;pwned\x07.svf";
    std::ofstream(dir.File(sName)).close();
    RunOptions options;
    options.sWorkDir = dir.File("");
    RunResult result = RunSim({"7", "LOAD_VOLATILE", sName}, {}, options);
    EXPECT_EQ(result.nExitCode, ExitCodeOf(-9));
    EXPECT_EQ(result.sOut, "");
    EXPECT_EQ(result.sErr,
              Box("Configuration file is empty: \"e\\x1B]0;pwned\\x07.svf\"") + Box(ABORTING));
    ExpectCalls(Trace(), {"ZorvanInitialize", "ZorvanLoad nStatus=-9", "ZorvanGetErrorString"});
}

TEST_F(ProgramTest, LoadWhoseProgressPasses100IsGivenUp)
{
    RunResult result = RunSim({"7", "LOAD_VOLATILE", Sample("ZORVANExample-Tutorial.svf")},
                              {"ZORVAN_SIM_LOAD_SCRIPT=10,101"});
    EXPECT_EQ(result.sOut, "FPGA Loading in progress, 101 Percent Complete\r\n");
    EXPECT_EQ(result.nExitCode, 4);
    EXPECT_NE(result.sErr.find("101 percent"), std::string::npos) << result.sErr;
    EXPECT_EQ(result.sErr.substr(result.sErr.size() - Box(ABORTING).size()), Box(ABORTING));
}

TEST_F(ProgramTest, LoadGivenUpNamesTheLastQuerysStatus)
{
    RunResult result = RunSim({"7", "LOAD_VOLATILE", Sample("ZORVANExample-Tutorial.svf")},
                              {"ZORVAN_SIM_LOAD_SCRIPT=10,101/-5"});
    EXPECT_EQ(result.sOut, "FPGA Loading in progress, 101 Percent Complete\r\n");
    EXPECT_EQ(result.nExitCode, 4);
    std::vector<std::string> asTrace = Trace();
    ASSERT_FALSE(asTrace.empty());
    ExpectCalls({asTrace.back()}, {"ZorvanGetErrorString nError=-5 nSize=128"});
    EXPECT_EQ(result.sErr,
              Box("The FPGA configuration load did not complete: the driver reported progress "
                  "outside 0 to 100 at 101 percent; the last progress query gave status -5 (" +
                  DriverText(asTrace) + ").") +
                  Box(ABORTING));
}

TEST_F(ProgramTest, LoadFollowsRealProgressTo100)
{
    RunResult result = RunSim({"7", "LOAD_VOLATILE", Sample("ZORVANExample-Tutorial.svf")},
                              {"ZORVAN_SIM_LOAD_VOLATILE_MS=1500"});
    EXPECT_EQ(result.nExitCode, 0);
    const std::string sLast = "FPGA Loading in progress, 100 Percent Complete\r\n" + ClosingLine(0);
    ASSERT_GE(result.sOut.size(), sLast.size());
    EXPECT_EQ(result.sOut.substr(result.sOut.size() - sLast.size()), sLast);
    /* Each progress line, then one pause: the count of lines matches the
       queries but the first. */
    size_t nLines = 0;
    for (size_t n = 0; (n = result.sOut.find("Percent Complete", n)) != std::string::npos; ++n)
        ++nLines;
    EXPECT_EQ(nLines + 1, Trace().size() - 2);
}

/* ---- Board summary ---- */

TEST_F(ProgramTest, SummaryPrintsTheDriverTextAndTheClosingLine)
{
    RunResult result = RunSim({"7", "sum", "ignored"});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sErr, "");
    std::vector<std::string> asTrace = Trace();
    ASSERT_EQ(asTrace.size(), 2u);
    std::string sQuoted = CallArg(asTrace[1], "szSummary");
    ASSERT_GE(sQuoted.size(), 2u) << asTrace[1];
    /* The simulated board's summary holds no character that the trace
       escapes. */
    std::string sSummary = sQuoted.substr(1, sQuoted.size() - 2);
    EXPECT_NE(sSummary.find("QT720"), std::string::npos);
    EXPECT_EQ(result.sOut, "Board Summary: " + sSummary + ".\n" + ClosingLine(0));
    ExpectCalls(asTrace, {"ZorvanInitialize nSlot=7",
                          "ZorvanGetBoardSummary nHandle=1 szSummary=<buffer> nSize=512"});
}

} // namespace
