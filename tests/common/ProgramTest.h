/*
 * ProgramTest.h - the fixture of the end-to-end tests: one temporary
 * folder per test for the driver's trace, and runs of the program against
 * the simulated board, the fake driver, the awkward driver or the
 * stand-in for the maker's library.
 */
#ifndef ZORVAN_COMMON_PROGRAM_TEST_H
#define ZORVAN_COMMON_PROGRAM_TEST_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Expected.h"
#include "Harness.h"

/* A sample file of the simulated board, by its name. */
inline std::string Sample(const std::string &sName)
{
    return std::string(g_szSamplesDir) + "/" + sName;
}

class ProgramTest : public ::testing::Test
{
  protected:
    /* Against the simulated board, tracing every call. */
    RunResult RunSim(const std::vector<std::string> &asArgs,
                     const std::vector<std::string> &asControls = {},
                     const RunOptions &options = RunOptions())
    {
        std::vector<std::string> asEnv = asControls;
        asEnv.push_back("ZORVAN_SIM_TRACE=" + TraceFile());
        return Checked(RunProgram(asArgs, asEnv, options));
    }

    /* Against the fake driver, swapped in by LD_LIBRARY_PATH. The
       simulated board's trace is set too, to show that it stays empty. */
    RunResult RunFake(const std::vector<std::string> &asArgs,
                      const std::vector<std::string> &asControls = {},
                      const RunOptions &options = RunOptions())
    {
        return RunRecorded(g_szFakeDriverDir, "ZORVAN_FAKE_RECORD", asArgs, asControls, options);
    }

    /* Against the awkward driver (tests/awkward_driver/), the same way. */
    RunResult RunAwkward(const std::vector<std::string> &asArgs,
                         const std::vector<std::string> &asControls = {},
                         const RunOptions &options = RunOptions())
    {
        return RunRecorded(g_szAwkwardDriverDir, "ZORVAN_AWKWARD_RECORD", asArgs, asControls,
                           options);
    }

    /* Against the project's stand-in for the maker's library in sDir,
       through LD_LIBRARY_PATH, whatever library the program was linked
       with. The loader is asked first where the library would come from:
       a run that would reach any other file (the maker's library, say,
       when the stand-in lacks the name that the program needs) is not
       made. The simulated board's trace is set, to show that it stays
       empty. */
    RunResult RunMaker(const std::string &sDir, const std::vector<std::string> &asArgs,
                       const std::vector<std::string> &asControls = {},
                       const RunOptions &options = RunOptions())
    {
        std::vector<std::string> asEnv = asControls;
        asEnv.push_back("LD_LIBRARY_PATH=" + sDir);
        asEnv.push_back("ZORVAN_SIM_TRACE=" + TraceFile());
        if (!TakesLibraryFrom(asEnv, sDir))
            return RunResult();
        return Checked(RunProgram(asArgs, asEnv, options));
    }

    /* Through the tracing library's launcher, in front of the library the
       program would use otherwise: the simulated board, or the stand-in
       in sDir, asked for as RunMaker does. The simulated board traces
       every call too. */
    RunResult RunTraced(const std::string &sDir, const std::vector<std::string> &asArgs,
                        const std::vector<std::string> &asControls = {},
                        const RunOptions &options = RunOptions())
    {
        std::vector<std::string> asEnv = asControls;
        if (!sDir.empty())
            asEnv.push_back("LD_LIBRARY_PATH=" + sDir);
        asEnv.push_back("ZORVAN_SIM_TRACE=" + TraceFile());
        if (!sDir.empty() && !TakesLibraryFrom(asEnv, sDir))
            return RunResult();
        asEnv.push_back("ZORVAN_TRACE_FILE=" + TracedFile());
        return Checked(RunCommand(g_szTracedLauncher, asArgs, asEnv, options));
    }

    std::string TraceFile() const
    {
        return m_dir.File("trace.txt");
    }
    std::string RecordFile() const
    {
        return m_dir.File("record.txt");
    }
    std::string TracedFile() const
    {
        return m_dir.File("traced.txt");
    }
    std::vector<std::string> Traced() const
    {
        return ReadLines(TracedFile());
    }
    std::vector<std::string> Trace() const
    {
        return ReadLines(TraceFile());
    }
    std::vector<std::string> Record() const
    {
        return ReadLines(RecordFile());
    }
    /* The next runs must end by this signal (0: by an exit code). */
    void ExpectSignal(int nSignal)
    {
        m_nSignal = nSignal;
    }

  private:
    /* Whether a run with asEnv takes its ZORVAN library from sDir, as the
       loader says; a failure of the test when not. */
    static bool TakesLibraryFrom(const std::vector<std::string> &asEnv, const std::string &sDir)
    {
        std::error_code error;
        std::filesystem::path library = DriverLibraryOf(asEnv);
        if (library.empty() || !std::filesystem::equivalent(library.parent_path(), sDir, error))
        {
            ADD_FAILURE() << "not run: the program would take its ZORVAN library from \""
                          << library.string() << "\", not from " << sDir;
            return false;
        }
        return true;
    }

    /* Against the library in sDir, swapped in by LD_LIBRARY_PATH, which
       records its calls in the record file when szRecordVariable names
       it. */
    RunResult RunRecorded(const std::string &sDir, const char *szRecordVariable,
                          const std::vector<std::string> &asArgs,
                          const std::vector<std::string> &asControls, const RunOptions &options)
    {
        std::vector<std::string> asEnv = asControls;
        asEnv.push_back("LD_LIBRARY_PATH=" + sDir);
        asEnv.push_back(std::string(szRecordVariable) + "=" + RecordFile());
        asEnv.push_back("ZORVAN_SIM_TRACE=" + TraceFile());
        return Checked(RunProgram(asArgs, asEnv, options));
    }

    /* Every run must end by itself, with an exit code unless a signal is
       expected: no crash, no hang. */
    RunResult Checked(const RunResult &result) const
    {
        EXPECT_FALSE(result.bTimedOut) << "the program hung; stdout:\n" << result.sOut;
        EXPECT_EQ(result.nSignal, m_nSignal) << "the program ended by another signal; stderr:\n"
                                             << result.sErr;
        return result;
    }

    TempDir m_dir;
    int m_nSignal = 0;
};

/* Empty when the lines are exactly the expected calls (MatchCalls). */
inline void ExpectCalls(const std::vector<std::string> &asLines,
                        const std::vector<ExpectedCall> &asCalls)
{
    std::string sWhy = MatchCalls(asLines, asCalls);
    EXPECT_TRUE(sWhy.empty()) << sWhy;
}

#endif /* ZORVAN_COMMON_PROGRAM_TEST_H */
