/*
 * TracerTest.cpp - the tracing library where its own answers and its
 * trace file are concerned: a missing maker's library or function is a
 * status of its own with a text that says what is missing, and a trace
 * that cannot be written leaves the run as it would be untraced.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

/* The tracing library's status: the maker's library or function is
   missing. */
const int TRACER_STATUS = -32100;

class TracerTest : public ProgramTest
{
  protected:
    /* Through the launcher, with the trace in TracedFile() and the
       library to trace named (empty: the launcher finds it). */
    RunResult RunTracing(const std::string &sLibrary, const std::vector<std::string> &asArgs,
                         std::vector<std::string> asEnv = {},
                         const RunOptions &options = RunOptions())
    {
        if (!sLibrary.empty())
            asEnv.push_back("ZORVAN_TRACE_LIBRARY=" + sLibrary);
        if (std::none_of(asEnv.begin(), asEnv.end(),
                         [](const std::string &s)
                         { return s.rfind("ZORVAN_TRACE_FILE=", 0) == 0; }))
            asEnv.push_back("ZORVAN_TRACE_FILE=" + TracedFile());
        return RunCommand(g_szTracedLauncher, asArgs, asEnv, options);
    }
};

TEST_F(TracerTest, MissingLibraryOrFunctionAnswersItsOwnStatusWithWhatIsMissing)
{
    struct Row
    {
        const char *szLibrary;
        const char *szHeader; /* the trace's first line holds it */
        const char *szText;   /* the box's text, which the trace's answer quotes */
    };
    const std::string sPartial = ZORVAN_PARTIAL_DRIVER_PATH;
    const Row aRows[] = {
        {"/nonexistent/libZORVAN.so",
         "cannot load \"/nonexistent/libZORVAN.so\": cannot open shared object file: No such file "
         "or directory; every call answers status -32100",
         "Tracing library: cannot load \"/nonexistent/libZORVAN.so\": cannot open shared object "
         "file: No such file or directory"},
        /* A bare name would find the tracing library itself. */
        {"libZORVAN.so", "ZORVAN_TRACE_LIBRARY must name the maker's library by its path",
         "Tracing library: cannot load \"libZORVAN.so\": ZORVAN_TRACE_LIBRARY must name the "
         "maker's library by its path"},
        /* Initialize is there and answers; the summary is not. */
        {ZORVAN_PARTIAL_DRIVER_PATH, "has no ZorvanGetBoardSummary; its calls answer status -32100",
         "Tracing library: \"" ZORVAN_PARTIAL_DRIVER_PATH "\" has no ZorvanGetBoardSummary"},
    };
    for (const Row &row : aRows)
    {
        SCOPED_TRACE(row.szLibrary);
        unlink(TracedFile().c_str());
        RunResult result = RunTracing(row.szLibrary, {"7", "SUM"});
        EXPECT_EQ(result.nExitCode, ExitCodeOf(TRACER_STATUS));
        EXPECT_EQ(result.sOut, "");
        EXPECT_EQ(result.sErr, Box(row.szText) + Box("Aborting the program..."));
        std::vector<std::string> asTraced = Traced();
        ASSERT_FALSE(asTraced.empty());
        /* The trace says it first, in its own lines. */
        std::string sOwn;
        for (size_t n = 0; n < asTraced.size() && asTraced[n].rfind("# ", 0) == 0; n++)
            sOwn += asTraced[n] + "\n";
        EXPECT_EQ(sOwn.rfind("# ZORVAN tracing library: ", 0), 0u) << sOwn;
        EXPECT_NE(sOwn.find(row.szHeader), std::string::npos) << sOwn;
        /* The call the tracing library answered, then the text of it:
           the open itself, or the summary after an open that worked. */
        std::vector<std::string> asCalls = TracedCalls(asTraced);
        const bool bOpened = row.szLibrary == sPartial;
        ASSERT_EQ(asCalls.size(), bOpened ? 3u : 2u);
        EXPECT_EQ(asCalls[asCalls.size() - 2],
                  bOpened ? "ZorvanGetBoardSummary(nHandle=5, szSummary=<buffer>, nSize=512) -> "
                            "nStatus=-32100"
                          : "ZorvanInitialize(nSlot=7) -> nStatus=-32100");
        EXPECT_EQ(CallArg(asCalls.back(), "nError"), "-32100");
        EXPECT_EQ(DriverText(asCalls), row.szText);
    }
}

/* The run goes on untraced with one warning, whatever the output is; its
   outcome is the untraced run's. */
TEST_F(TracerTest, TraceThatCannotBeWrittenGivesOneWarningAndTheRunGoesOn)
{
    TempDir dir;
    const std::string sFifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    struct Row
    {
        const char *szWhat;
        std::string sFile;
        unsigned long long nFileSizeLimit;
        std::string sWarning;
    };
    const Row aRows[] = {
        {"a full disk", "/dev/full", 0, "cannot write to the trace file \"/dev/full\": No space"},
        {"a file-size limit", dir.File("limited.txt"), 200,
         "cannot write to the trace file \"" + dir.File("limited.txt") + "\": File too large"},
        {"a FIFO without a reader", sFifo, 0,
         "cannot open the trace file \"" + sFifo + "\" for appending: No such device or address"},
    };
    const std::vector<std::string> asArgs = {"7", "DMA_WRITE", "4096"};
    RunResult untraced = RunProgram(asArgs, {});
    for (const Row &row : aRows)
    {
        SCOPED_TRACE(row.szWhat);
        RunOptions options;
        options.nFileSizeLimit = row.nFileSizeLimit;
        RunResult result = RunTracing("", asArgs, {"ZORVAN_TRACE_FILE=" + row.sFile}, options);
        EXPECT_EQ(result.nSignal, 0);
        EXPECT_EQ(result.nExitCode, untraced.nExitCode);
        EXPECT_EQ(result.sOut, untraced.sOut);
        EXPECT_EQ(result.sErr.rfind("ZORVAN tracing library: " + row.sWarning, 0), 0u)
            << result.sErr;
        const std::string sEnd = "; the run goes on untraced\n";
        EXPECT_TRUE(result.sErr.size() > sEnd.size() &&
                    result.sErr.compare(result.sErr.size() - sEnd.size(), sEnd.size(), sEnd) == 0)
            << result.sErr;
        EXPECT_EQ(std::count(result.sErr.begin(), result.sErr.end(), '\n'), 1);
    }
}

/* A path from outside reaches a person through the tracing library's own
   lines, its warnings and its text for a missing library: every control
   byte of it shown escaped. */
TEST_F(TracerTest, OwnLinesShowAPathsControlBytesEscaped)
{
    const std::string sLibrary = "/nonexistent/e\x1b]0;x\x07/libZORVAN.so";
    const std::string sShown = "/nonexistent/e\\x1B]0;x\\x07/libZORVAN.so";
    RunResult result = RunTracing(sLibrary, {"7", "SUM"});
    EXPECT_EQ(result.nExitCode, ExitCodeOf(TRACER_STATUS));
    EXPECT_EQ(result.sErr, Box("Tracing library: cannot load \"" + sShown +
                               "\": cannot open shared object file: No such file or directory") +
                               Box("Aborting the program..."));
    std::vector<std::string> asTraced = Traced();
    ASSERT_FALSE(asTraced.empty());
    EXPECT_EQ(asTraced[0], "# ZORVAN tracing library: cannot load \"" + sShown +
                               "\": cannot open shared object file: No such file or directory; "
                               "every call answers status -32100");

    TempDir dir;
    const std::string sFile = dir.File("no\x1b[2J/trace.txt");
    result = RunTracing("", {"7", "SUM"}, {"ZORVAN_TRACE_FILE=" + sFile});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sErr.rfind("ZORVAN tracing library: cannot open the trace file \"" +
                                    dir.File("no\\x1B[2J/trace.txt") + "\"",
                                0),
              0u)
        << result.sErr;
    EXPECT_EQ(result.sErr.find('\x1b'), std::string::npos) << result.sErr;
}

TEST_F(TracerTest, TraceIsAppendedForItsOwnerAloneOrGoesToStandardErrorWhenAsked)
{
    RunResult untraced = RunProgram({"7", "SUM"}, {});
    for (int nRun = 0; nRun < 2; nRun++)
    {
        RunResult result = RunTracing("", {"7", "SUM"}, {});
        EXPECT_EQ(result.sOut, untraced.sOut);
        EXPECT_EQ(result.sErr, "");
    }
    std::vector<std::string> asTraced = Traced();
    ASSERT_EQ(asTraced.size(), 6u);
    EXPECT_EQ(asTraced[0], asTraced[3]);
    struct stat info;
    ASSERT_EQ(stat(TracedFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    RunResult result = RunTracing("", {"7", "SUM"}, {"ZORVAN_TRACE_FILE=-"});
    EXPECT_EQ(result.sOut, untraced.sOut);
    EXPECT_EQ(result.sErr.rfind(
                  asTraced[0] + "\nZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0 [", 0),
              0u)
        << result.sErr;
    EXPECT_EQ(std::count(result.sErr.begin(), result.sErr.end(), '\n'), 3);
}

} // namespace
