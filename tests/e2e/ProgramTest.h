/*
 * ProgramTest.h - the fixture of the end-to-end tests: one temporary
 * folder per test for the driver's trace, and runs of the program against
 * the simulated board or the fake driver.
 */
#ifndef ZORVAN_E2E_PROGRAM_TEST_H
#define ZORVAN_E2E_PROGRAM_TEST_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Expected.h"
#include "Harness.h"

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
        std::vector<std::string> asEnv = asControls;
        asEnv.push_back(std::string("LD_LIBRARY_PATH=") + g_szFakeDriverDir);
        asEnv.push_back("ZORVAN_FAKE_RECORD=" + RecordFile());
        asEnv.push_back("ZORVAN_SIM_TRACE=" + TraceFile());
        return Checked(RunProgram(asArgs, asEnv, options));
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
        std::error_code error;
        std::filesystem::path library = DriverLibraryOf(asEnv);
        if (library.empty() || !std::filesystem::equivalent(library.parent_path(), sDir, error))
        {
            ADD_FAILURE() << "not run: the program would take its ZORVAN library from \""
                          << library.string() << "\", not from " << sDir;
            return RunResult();
        }
        return Checked(RunProgram(asArgs, asEnv, options));
    }

    std::string TraceFile() const
    {
        return m_dir.File("trace.txt");
    }
    std::string RecordFile() const
    {
        return m_dir.File("record.txt");
    }
    std::vector<std::string> Trace() const
    {
        return ReadLines(TraceFile());
    }
    std::vector<std::string> Record() const
    {
        return ReadLines(RecordFile());
    }
    std::string Sample(const std::string &sName) const
    {
        return std::string(g_szSamplesDir) + "/" + sName;
    }
    /* The next runs must end by this signal (0: by an exit code). */
    void ExpectSignal(int nSignal)
    {
        m_nSignal = nSignal;
    }

  private:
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

#endif /* ZORVAN_E2E_PROGRAM_TEST_H */
