/*
 * CasesTest.cpp - runs every case of the *.test files: the program as a
 * process against the simulated board or the fake driver, judged on
 * its exit code, standard output, boxes and driver calls. Built a second
 * time with ZORVAN_CASES_TRACED, it runs them through the tracing
 * library, whose trace must match the simulated board's own.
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
    RunOptions options;
    /* Beside the sample files, which cases name without a folder. A build
       against the maker's library has no samples, and the stand-in reads
       no file. */
    if (c.sDriver != "maker")
        options.sWorkDir = g_szSamplesDir;
    options.stdoutTo = c.stdoutTo;
    ExpectSignal(c.nSignal);
    const bool bFake = c.sDriver == "fake";
    RunResult result;
#ifdef ZORVAN_CASES_TRACED
    /* The same case through the tracing library: it changes nothing of
       the run. */
    if (bFake)
        GTEST_SKIP() << "the fake driver's cases are not run through the tracing library";
    result =
        RunTraced(c.sDriver == "maker" ? ZORVAN_MAKER_STANDIN_DIR : "", c.asArgs, c.asEnv, options);
#else
    if (c.sDriver == "maker")
        result = RunMaker(ZORVAN_MAKER_STANDIN_DIR, c.asArgs, c.asEnv, options);
    else if (bFake)
        result = RunFake(c.asArgs, c.asEnv, options);
    else
        result = RunSim(c.asArgs, c.asEnv, options);
#endif

    if (c.nSignal == 0)
    {
        EXPECT_EQ(result.nExitCode, c.nExitCode) << c.sWhere;
    }
    EXPECT_EQ(result.sOut, c.sOut) << c.sWhere;
    EXPECT_EQ(result.sErr, c.sErr) << c.sWhere;
    if (c.sDriver != "simulated")
    {
        EXPECT_TRUE(Trace().empty()) << "the simulated board was called: " << Trace().front();
    }
    /* Every trace line is a driver call: none of the program's output
       found its way into the driver's files, whatever became of stdout. */
    for (const std::string &sLine : Trace())
        EXPECT_EQ(sLine.rfind("Zorvan", 0), 0u) << c.sWhere << ": " << sLine;
#ifdef ZORVAN_CASES_TRACED
    /* The tracing library starts at the first call, saying which library
       it passes the calls to. Each of its lines is its own, a callback's
       or a call's; the calls are the simulated board's own, where it ran
       (a run without calls traces nothing). */
    std::vector<std::string> asTraced = Traced();
    if (!asTraced.empty())
    {
        EXPECT_NE(asTraced.front().find("calls go to"), std::string::npos) << asTraced.front();
    }
    for (const std::string &sLine : TracedCalls(asTraced))
        EXPECT_EQ(sLine.rfind("Zorvan", 0), 0u) << c.sWhere << ": " << sLine;
    if (c.sDriver == "simulated")
    {
        std::string sWhy = MatchTracedCalls(asTraced, Trace());
        EXPECT_TRUE(sWhy.empty()) << c.sWhere << ": " << sWhy;
    }
#endif
    if (c.bCheckCalls)
    {
        std::string sWhy = MatchCalls(bFake ? Record() : Trace(), c.asCalls);
        EXPECT_TRUE(sWhy.empty()) << c.sWhere << ": " << sWhy;
    }
}

/* Each test program runs the cases of its own label. */
INSTANTIATE_TEST_SUITE_P(Cases, FromFile,
                         ::testing::ValuesIn(ReadCaseFolder(g_szCasesDir, ZORVAN_CASES_LABEL)),
                         [](const ::testing::TestParamInfo<FileCase> &info)
                         { return info.param.sName; });

} // namespace
