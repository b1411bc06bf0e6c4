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
    RunResult result =
        c.bFake ? RunFake(c.asArgs, c.asEnv, options) : RunSim(c.asArgs, c.asEnv, options);

    std::string sBoxes;
    for (const std::string &sBox : c.asBoxes)
        sBoxes += Box(sBox);
    EXPECT_EQ(result.nExitCode, c.nExitCode) << c.sWhere;
    EXPECT_EQ(result.sOut, c.sOut) << c.sWhere;
    EXPECT_EQ(result.sErr, sBoxes) << c.sWhere;
    if (c.bFake)
    {
        EXPECT_TRUE(Trace().empty()) << "the simulated board was called: " << Trace().front();
    }
    if (c.bCheckCalls)
    {
        std::string sWhy = MatchCalls(c.bFake ? Record() : Trace(), c.asCalls);
        EXPECT_TRUE(sWhy.empty()) << c.sWhere << ": " << sWhy;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FromFile, ::testing::ValuesIn(ReadCaseFolder(g_szCasesDir)),
                         [](const ::testing::TestParamInfo<FileCase> &info)
                         { return info.param.sName; });

} // namespace
