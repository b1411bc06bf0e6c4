/*
 * CasesTest.cpp - runs every case of the *.test files: the program as a
 * process against the simulated board or the fake driver, judged on
 * its exit code, standard output, boxes and driver calls.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CaseFile.h"
#include "ProgramTest.h"

/* Found by argument lookup, beside FileCase. */
void PrintTo(const FileCase &c, std::ostream *pOut)
{
    *pOut << c.sWhere;
}

namespace
{

class FromFile : public ProgramTest, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(FromFile, EndsAsItsCaseSays)
{
    const FileCase &c = GetParam();
    /* Beside the sample files, which cases name without a folder. */
    RunOptions options;
    options.sWorkDir = g_szSamplesDir;
    options.stdoutTo = c.stdoutTo;
    ExpectSignal(c.nSignal);
    RunResult result =
        c.bFake ? RunFake(c.asArgs, c.asEnv, options) : RunSim(c.asArgs, c.asEnv, options);

    if (c.nSignal == 0)
    {
        EXPECT_EQ(result.nExitCode, c.nExitCode) << c.sWhere;
    }
    EXPECT_EQ(result.sOut, c.sOut) << c.sWhere;
    EXPECT_EQ(result.sErr, c.sErr) << c.sWhere;
    if (c.bFake)
    {
        EXPECT_TRUE(Trace().empty()) << "the simulated board was called: " << Trace().front();
    }
    /* Every trace line is a driver call: none of the program's output
       found its way into the driver's files, whatever became of stdout. */
    for (const std::string &sLine : Trace())
        EXPECT_EQ(sLine.rfind("Zorvan", 0), 0u) << c.sWhere << ": " << sLine;
    if (c.bCheckCalls)
    {
        std::string sWhy = MatchCalls(c.bFake ? Record() : Trace(), c.asCalls);
        EXPECT_TRUE(sWhy.empty()) << c.sWhere << ": " << sWhy;
    }
}

/* Each test program runs the cases of its own label. */
INSTANTIATE_TEST_SUITE_P(Cases, FromFile,
                         ::testing::ValuesIn(ReadCaseFolder(g_szCasesDir, ZORVAN_CASES_LABEL)),
                         [](const ::testing::TestParamInfo<FileCase> &info)
                         { return info.param.sName; });

} // namespace
