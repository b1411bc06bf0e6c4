/*
 * CasesTest.cpp - runs every case of the *.test files: the program as a
 * process against the simulated board, the fake driver, the awkward
 * driver or the stand-in for the maker's library, judged on its exit
 * code, standard output, boxes and driver calls, once or as many times as
 * the case says. Built a second time with ZORVAN_CASES_TRACED, it runs
 * the cases of the simulated board and the stand-in through the tracing
 * library, whose calls must be the simulated board's own trace.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "CaseFile.h"
#include "CaseJudge.h"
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

/* One run of the case, judged by the one judge of a case. */
void ExpectRun(const FileCase &c, const RunResult &result, const std::vector<std::string> &asTrace,
               const std::vector<std::string> &asRecord)
{
    for (const std::string &sProblem :
         CaseProblems(c, {result, asTrace, asRecord}, BOXES_ON_STDERR))
        ADD_FAILURE() << c.sWhere << ": " << sProblem;
}

#ifdef ZORVAN_CASES_TRACED
/* The tracing library starts at the first call, saying which library it
   passes the calls to. Each of its lines is its own, a callback's or a
   call's; the calls are the simulated board's own, where it ran (a run
   without calls traces nothing). */
void ExpectTraced(const FileCase &c, const std::vector<std::string> &asTraced,
                  const std::vector<std::string> &asTrace)
{
    if (!asTraced.empty())
    {
        EXPECT_NE(asTraced.front().find("calls go to"), std::string::npos) << asTraced.front();
    }
    for (const std::string &sLine : TracedCalls(asTraced))
        EXPECT_EQ(sLine.rfind("Zorvan", 0), 0u) << c.sWhere << ": " << sLine;
    if (c.sDriver == "simulated")
    {
        std::string sWhy = MatchTracedCalls(asTraced, asTrace);
        EXPECT_TRUE(sWhy.empty()) << c.sWhere << ": " << sWhy;
    }
}
#endif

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
    options.sProgram = ProgramPath(c.sProgram);
    ExpectSignal(c.nSignal);
    for (int nRun = 1; nRun <= c.nRuns && !HasFailure(); ++nRun)
    {
        SCOPED_TRACE("run " + std::to_string(nRun) + " of " + std::to_string(c.nRuns));
        std::remove(TraceFile().c_str());
        std::remove(RecordFile().c_str());
        RunResult result;
#ifdef ZORVAN_CASES_TRACED
        /* The same case through the tracing library: it changes nothing
           of the run. */
        std::remove(TracedFile().c_str());
        result = RunTraced(c.sDriver == "maker" ? ZORVAN_MAKER_STANDIN_DIR : "", c.asArgs, c.asEnv,
                           options);
        ExpectRun(c, result, Trace(), Record());
        ExpectTraced(c, Traced(), Trace());
#else
        if (c.sDriver == "maker")
            result = RunMaker(ZORVAN_MAKER_STANDIN_DIR, c.asArgs, c.asEnv, options);
        else if (c.sDriver == "fake")
            result = RunFake(c.asArgs, c.asEnv, options);
        else if (c.sDriver == "awkward")
            result = RunAwkward(c.asArgs, c.asEnv, options);
        else
            result = RunSim(c.asArgs, c.asEnv, options);
        ExpectRun(c, result, Trace(), Record());
#endif
    }
}

/* Each test program runs the cases of its own labels; traced, those of
   the simulated board and the stand-in, the libraries that the tracing
   library is put in front of. */
std::vector<FileCase> CasesToRun()
{
    std::vector<FileCase> aCases;
    for (const FileCase &c : ReadCaseFolder(g_szCasesDir, ZORVAN_CASES_LABELS))
    {
        if (!c.bLinux)
            continue;
#ifdef ZORVAN_CASES_TRACED
        /* The tracing library's launcher runs ZorvanExampleC. */
        if ((c.sDriver != "simulated" && c.sDriver != "maker") || c.sProgram != "ZorvanExampleC")
            continue;
#endif
        aCases.push_back(c);
    }
    return aCases;
}

INSTANTIATE_TEST_SUITE_P(Cases, FromFile, ::testing::ValuesIn(CasesToRun()),
                         [](const ::testing::TestParamInfo<FileCase> &info)
                         { return info.param.sName; });

} // namespace
