/*
 * TracerTest.cpp - the tracing library where its own answers, its
 * callbacks and its trace file are concerned: a maker's library that is
 * missing, cannot be loaded or is a tracing library itself, or a missing
 * function, is a status of its own with a text that says first what is
 * wrong and fits the program's buffer; the trace holds the program's
 * calls alone, and each board's events reach that board's callback; a
 * trace that cannot or must not be written leaves the run as it would be
 * untraced; and the launcher never runs a program that would not be
 * traced.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

/* The tracing library's status: the maker's library or function is
   missing, or a call cannot be passed on. */
const int TRACER_STATUS = -32100;
/* What the launcher ends with when the run would not be traced. */
const int EXIT_NOT_TRACED = 125;
/* The program shows a driver's text in 128 bytes, its NUL among them. */
const size_t TEXT_BYTES = 127;

const char NOTE_CUT[] =
    "# ZORVAN tracing library: the line above was cut short: a write of an earlier run did not end";

std::string FolderOf(const std::string &sPath)
{
    return std::filesystem::path(sPath).parent_path().string();
}

std::string ReadWhole(const std::string &sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool EndsWith(const std::string &s, const std::string &sEnd)
{
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

/* The trace's own lines at its start ("# ..."), one text. */
std::string OwnLines(const std::vector<std::string> &asTraced)
{
    std::string sOwn;
    for (size_t n = 0; n < asTraced.size() && asTraced[n].rfind("# ", 0) == 0; n++)
        sOwn += asTraced[n] + "\n";
    return sOwn;
}

class TracerTest : public ProgramTest
{
  protected:
    /* Through the launcher, with the trace in TracedFile() unless asEnv
       names another, and the library to trace named (empty: the launcher
       finds it). */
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
        RunResult result = RunCommand(g_szTracedLauncher, asArgs, asEnv, options);
        EXPECT_FALSE(result.bTimedOut) << "the run hung";
        return result;
    }

    /* A run that the tracing library answers with its own status: the
       box shows sText, the trace says sHeader first, then the call it
       answered and the text of it. */
    void ExpectOwnAnswer(const RunResult &result, const std::string &sHeader,
                         const std::string &sText, const std::string &sAnswered)
    {
        EXPECT_EQ(result.nExitCode, ExitCodeOf(TRACER_STATUS));
        EXPECT_EQ(result.sOut, "");
        EXPECT_EQ(result.sErr, Box(sText) + Box("Aborting the program..."));
        std::vector<std::string> asTraced = Traced();
        std::string sOwn = OwnLines(asTraced);
        EXPECT_EQ(sOwn.rfind("# ZORVAN tracing library: ", 0), 0u) << sOwn;
        EXPECT_NE(sOwn.find(sHeader), std::string::npos) << sOwn;
        std::vector<std::string> asCalls = TracedCalls(asTraced);
        ASSERT_GE(asCalls.size(), 2u);
        EXPECT_EQ(asCalls[asCalls.size() - 2], sAnswered);
        EXPECT_EQ(CallArg(asCalls.back(), "nError"), "-32100");
        EXPECT_EQ(DriverText(asCalls), sText);
    }

    TempDir scratch;
};

TEST_F(TracerTest, MissingLibraryOrFunctionAnswersItsOwnStatusWithWhatIsMissing)
{
    /* Files with short paths, so that each text is whole. */
    const std::string sPartial = scratch.File("partial.so"), sCopy = scratch.File("copy.so");
    const std::string sFifo = scratch.File("fifo"), sText = scratch.File("text.so");
    const std::string sOtherTree = scratch.File("other-tree");
    std::filesystem::copy_file(ZORVAN_PARTIAL_DRIVER_PATH, sPartial);
    std::filesystem::copy_file(ZORVAN_TRACER_PATH, sCopy);
    std::filesystem::create_directory(sOtherTree);
    std::filesystem::copy_file(ZORVAN_TRACER_PATH, sOtherTree + "/libZORVAN.so");
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    std::ofstream(sText) << std::string(200, '#') << "\n";
    struct Row
    {
        const char *szWhat;
        std::string sLibrary;           /* ZORVAN_TRACE_LIBRARY; empty: the launcher's */
        std::vector<std::string> asEnv; /* more of the run's variables */
        std::string sWhy;               /* the box's text after "Tracing library: " */
        std::string sHeaderEnd;         /* what the trace's line adds to it */
        bool bOpened;                   /* the open worked, the summary was answered */
    };
    const std::string sEvery = "; every call answers status -32100";
    const Row aRows[] = {
        {"a file that is not there",
         "/nonexistent/libZORVAN.so",
         {},
         "cannot load \"/nonexistent/libZORVAN.so\": No such file or directory",
         sEvery,
         false},
        /* A bare name would find the tracing library itself. */
        {"a bare name",
         "libZORVAN.so",
         {},
         "cannot load \"libZORVAN.so\": ZORVAN_TRACE_LIBRARY must name it by its path",
         sEvery,
         false},
        {"a file that is no library",
         sText,
         {},
         "cannot load \"" + sText + "\": invalid ELF header",
         sEvery,
         false},
        /* Opened without waiting and refused: dlopen would wait for a
           writer. */
        {"a FIFO",
         sFifo,
         {},
         "cannot load \"" + sFifo + "\": it is a FIFO, not a library file",
         sEvery,
         false},
        {"a folder",
         scratch.Path(),
         {},
         "cannot load \"" + scratch.Path() + "\": it is a directory, not a library file",
         sEvery,
         false},
        /* Any tracing library, by its mark: a copy, or another tree's
           traced folder in front of the program. */
        {"a copy of the tracing library",
         sCopy,
         {},
         "cannot load \"" + sCopy + "\": it is a tracing library, not the maker's",
         sEvery,
         false},
        {"another tree's tracing library",
         "",
         {"LD_LIBRARY_PATH=" + sOtherTree},
         "cannot load \"" + sOtherTree +
             "/libZORVAN.so\": it is a tracing library, not the maker's",
         sEvery,
         false},
        /* Initialize is there and answers; the summary is not. */
        {"a missing function",
         sPartial,
         {},
         "no ZorvanGetBoardSummary in \"" + sPartial + "\"",
         "; its calls answer status -32100",
         true},
    };
    for (const Row &row : aRows)
    {
        SCOPED_TRACE(row.szWhat);
        unlink(TracedFile().c_str());
        RunResult result = RunTracing(row.sLibrary, {"7", "SUM"}, row.asEnv);
        ExpectOwnAnswer(result, row.sWhy + row.sHeaderEnd, "Tracing library: " + row.sWhy,
                        row.bOpened ? "ZorvanGetBoardSummary(nHandle=5, szSummary=<buffer>, "
                                      "nSize=512) -> nStatus=-32100"
                                    : "ZorvanInitialize(nSlot=7) -> nStatus=-32100");
    }
}

/* However long its paths, a text says first what is missing or wrong and
   fits the program's buffer, each path shortened in its middle; the trace
   keeps it whole. */
TEST_F(TracerTest, TextsSayFirstWhatIsWrongAndFitTheProgramsBuffer)
{
    std::string sDeep = scratch.Path();
    while (sDeep.size() < 240)
        sDeep += "/a-folder-of-the-maker-s-installation";
    std::filesystem::create_directories(sDeep);
    const std::string sPartial = sDeep + "/libZORVAN.so";
    std::filesystem::copy_file(ZORVAN_PARTIAL_DRIVER_PATH, sPartial);
    const std::string sMissing = sDeep + "/missing/libZORVAN.so";
    const std::string sTracerFolder = FolderOf(ZORVAN_TRACER_PATH);
    struct Row
    {
        const char *szWhat;
        std::vector<std::string> asEnv;
        std::string sHead;  /* how the text begins */
        std::string sTail;  /* how it ends */
        std::string sWhole; /* the trace's line holds it */
    };
    const Row aRows[] = {
        {"a missing function",
         {"ZORVAN_TRACE_LIBRARY=" + sPartial},
         "Tracing library: no ZorvanGetBoardSummary in \"" + sPartial.substr(0, 20),
         "/libZORVAN.so\"",
         "no ZorvanGetBoardSummary in \"" + sPartial + "\""},
        {"a file that is not there",
         {"ZORVAN_TRACE_LIBRARY=" + sMissing},
         "Tracing library: cannot load \"" + sMissing.substr(0, 20),
         "/missing/libZORVAN.so\": No such file or directory",
         "cannot load \"" + sMissing + "\": No such file or directory"},
        /* Without the launcher, which would have named the library. */
        {"no library named",
         {},
         "Tracing library: no library to pass the calls to: ZORVAN_TRACE_LIBRARY is not set",
         "found none",
         "no library to pass the calls to"},
    };
    for (const Row &row : aRows)
    {
        SCOPED_TRACE(row.szWhat);
        unlink(TracedFile().c_str());
        std::vector<std::string> asEnv = row.asEnv;
        asEnv.push_back("ZORVAN_TRACE_FILE=" + TracedFile());
        asEnv.push_back("LD_LIBRARY_PATH=" + sTracerFolder);
        RunResult result = RunProgram({"7", "SUM"}, asEnv);
        EXPECT_EQ(result.nExitCode, ExitCodeOf(TRACER_STATUS));
        std::string sText = DriverText(TracedCalls(Traced()));
        EXPECT_LE(sText.size(), TEXT_BYTES) << sText;
        EXPECT_EQ(sText.rfind(row.sHead, 0), 0u) << sText;
        EXPECT_TRUE(EndsWith(sText, row.sTail)) << sText;
        EXPECT_EQ(result.sErr, Box(sText) + Box("Aborting the program..."));
        EXPECT_NE(OwnLines(Traced()).find(row.sWhole), std::string::npos) << OwnLines(Traced());
    }
}

/* The run goes on untraced with one warning, whatever the output is; its
   outcome is the untraced run's. Names that another user could have put
   in a folder open to others are refused, and none of them is written. */
TEST_F(TracerTest, TraceThatCannotBeWrittenGivesOneWarningAndTheRunGoesOn)
{
    const std::string sFifo = scratch.File("fifo");
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    const std::string sVictim = scratch.File("victim.txt"), sLink = scratch.File("link.txt");
    const std::string sDangling = scratch.File("dangling.txt");
    std::ofstream(sVictim) << "the victim's own\n";
    ASSERT_EQ(symlink(sVictim.c_str(), sLink.c_str()), 0);
    ASSERT_EQ(symlink(scratch.File("nowhere.txt").c_str(), sDangling.c_str()), 0);
    const std::string sGroup = scratch.File("group.txt"), sOthers = scratch.File("others.txt");
    const std::string sForeign = scratch.File("foreign.txt");
    for (const std::string &sFile : {sGroup, sOthers, sForeign})
        std::ofstream(sFile).flush();
    ASSERT_EQ(chmod(sGroup.c_str(), 0660), 0);
    ASSERT_EQ(chmod(sOthers.c_str(), 0606), 0);
    const bool bForeign = geteuid() == 0 && chown(sForeign.c_str(), 65534, 65534) == 0;
    if (!bForeign)
        std::cout << "[ SKIPPED  ] another user's file: cannot give one away as this user\n";
    /* The default file, planted as a link in the working folder. */
    TempDir work;
    ASSERT_EQ(symlink(sVictim.c_str(), work.File("ZORVAN-trace.txt").c_str()), 0);
    struct Row
    {
        const char *szWhat;
        std::string sFile; /* ZORVAN_TRACE_FILE, empty: unset */
        unsigned long long nFileSizeLimit;
        std::string sWarning;
    };
    const auto opening = [](const std::string &sFile, const std::string &sWhy)
    { return "cannot open the trace file \"" + sFile + "\" for appending: " + sWhy; };
    std::vector<Row> aRows = {
        {"a full disk", "/dev/full", 0, "cannot write to the trace file \"/dev/full\": No space"},
        {"a file-size limit", scratch.File("limited.txt"), 200,
         "cannot write to the trace file \"" + scratch.File("limited.txt") + "\": File too large"},
        {"a FIFO without a reader", sFifo, 0, opening(sFifo, "No such device or address")},
        {"a link to someone's file", sLink, 0,
         opening(sLink, "it is a symbolic link, which is never followed")},
        {"a link that leads nowhere yet", sDangling, 0,
         opening(sDangling, "it is a symbolic link, which is never followed")},
        {"the default file, a link", "", 0,
         opening("ZORVAN-trace.txt", "it is a symbolic link, which is never followed")},
        {"a file the group may write", sGroup, 0,
         opening(sGroup, "group or others may write it (mode 0660)")},
        {"a file others may write", sOthers, 0,
         opening(sOthers, "group or others may write it (mode 0606)")},
    };
    if (bForeign)
        aRows.push_back({"another user's file", sForeign, 0,
                         opening(sForeign, "it belongs to user 65534, not to user 0")});
    const std::vector<std::string> asArgs = {"7", "DMA_WRITE", "4096"};
    RunResult untraced = RunProgram(asArgs, {});
    for (const Row &row : aRows)
    {
        SCOPED_TRACE(row.szWhat);
        RunOptions options;
        options.nFileSizeLimit = row.nFileSizeLimit;
        options.sWorkDir = work.Path();
        RunResult result = RunTracing("", asArgs, {"ZORVAN_TRACE_FILE=" + row.sFile}, options);
        EXPECT_EQ(result.nSignal, 0);
        EXPECT_EQ(result.nExitCode, untraced.nExitCode);
        EXPECT_EQ(result.sOut, untraced.sOut);
        EXPECT_EQ(result.sErr.rfind("ZORVAN tracing library: " + row.sWarning, 0), 0u)
            << result.sErr;
        EXPECT_TRUE(EndsWith(result.sErr, "; the run goes on untraced\n")) << result.sErr;
        EXPECT_EQ(std::count(result.sErr.begin(), result.sErr.end(), '\n'), 1);
    }
    EXPECT_EQ(ReadWhole(sVictim), "the victim's own\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.File("nowhere.txt")));
    for (const std::string &sFile : {sGroup, sOthers, sForeign})
        EXPECT_EQ(std::filesystem::file_size(sFile), 0u) << sFile;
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
    EXPECT_EQ(result.sErr,
              Box("Tracing library: cannot load \"" + sShown + "\": No such file or directory") +
                  Box("Aborting the program..."));
    std::vector<std::string> asTraced = Traced();
    ASSERT_FALSE(asTraced.empty());
    EXPECT_EQ(asTraced[0], "# ZORVAN tracing library: cannot load \"" + sShown +
                               "\": No such file or directory; every call answers status -32100");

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

    /* A device is written as it is. */
    result = RunTracing("", {"7", "SUM"}, {"ZORVAN_TRACE_FILE=/dev/null"});
    EXPECT_EQ(result.sOut, untraced.sOut);
    EXPECT_EQ(result.sErr, "");
}

/* A run whose last line was cut short by a file-size limit leaves it so;
   the next run ends that line and says so before its own lines. */
TEST_F(TracerTest, LineCutShortIsEndedAndSaidSoBeforeTheNextRunsLines)
{
    RunOptions limited;
    limited.nFileSizeLimit = 300;
    RunResult cut = RunTracing("", {"7", "DMA_WRITE", "4096"}, {}, limited);
    EXPECT_NE(cut.sErr.find("File too large"), std::string::npos) << cut.sErr;
    const std::string sBefore = ReadWhole(TracedFile());
    ASSERT_EQ(sBefore.size(), 300u);
    ASSERT_NE(sBefore.back(), '\n');

    RunResult next = RunTracing("", {"7", "SUM"}, {});
    EXPECT_EQ(next.sErr, "");
    const std::string sAfter = ReadWhole(TracedFile());
    ASSERT_EQ(sAfter.compare(0, sBefore.size(), sBefore), 0);
    std::vector<std::string> asNew = ReadLines(TracedFile());
    std::vector<std::string> asOld;
    std::istringstream lines(sBefore);
    for (std::string sLine; std::getline(lines, sLine);)
        asOld.push_back(sLine);
    ASSERT_GE(asNew.size(), asOld.size() + 2);
    EXPECT_EQ(asNew[asOld.size() - 1], asOld.back());
    EXPECT_EQ(asNew[asOld.size()], NOTE_CUT);
    EXPECT_EQ(asNew[asOld.size() + 1].rfind("# ZORVAN tracing library: calls go to ", 0), 0u);
    EXPECT_EQ(CallNames(TracedCalls(
                  std::vector<std::string>(asNew.begin() + asOld.size() + 1, asNew.end()))),
              (std::vector<std::string>{"ZorvanInitialize", "ZorvanGetBoardSummary"}));
}

/* The stand-in's summary asks its own exported ZorvanGetBoardType, which
   the loader binds to the tracing library, loaded first: the trace shows
   the program's two calls, as the simulated board's trace of the same
   run would. */
TEST_F(TracerTest, TraceHoldsOnlyTheProgramsCalls)
{
    RunResult result = RunTraced(ZORVAN_MAKER_STANDIN_DIR, {"7", "SUM"});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sOut, "Board Summary: Stand-in maker's driver, board type 3, handle -2.\n" +
                               ClosingLine(0));
    EXPECT_EQ(CallNames(TracedCalls(Traced())),
              (std::vector<std::string>{"ZorvanInitialize", "ZorvanGetBoardSummary"}));
}

/* Each board's events reach the callback registered for that board and
   event, with the arguments as the library gave them: through the
   tracing library as without it. */
TEST_F(TracerTest, EachEnablingsCallbackGetsItsOwnEvents)
{
    const std::string sAwkward = std::string(g_szAwkwardDriverDir) + "/libZORVAN.so";
    struct Row
    {
        const char *szWhat;
        std::string sLibrary;
        std::string sMode;
        std::vector<std::string> asEnv;
        std::vector<char> acExpected; /* whose callback each arrival is */
    };
    const Row aRows[] = {
        {"two boards", ZORVAN_SIMULATED_PATH, "boards", {}, {'A', 'B'}},
        /* Two callbacks after the disabling call, as the awkward library
           makes them. */
        {"a late callback", sAwkward, "late", {"ZORVAN_AWKWARD_CALLBACKS=late"}, {'A', 'A', 'A'}},
    };
    for (const Row &row : aRows)
    {
        SCOPED_TRACE(row.szWhat);
        unlink(TracedFile().c_str());
        RunResult direct =
            RunCommand(ZORVAN_CALLBACK_ROUTING, {row.sLibrary, row.sMode}, row.asEnv);
        std::vector<std::string> asEnv = row.asEnv;
        asEnv.push_back("ZORVAN_TRACE_LIBRARY=" + row.sLibrary);
        asEnv.push_back("ZORVAN_TRACE_FILE=" + TracedFile());
        RunResult traced =
            RunCommand(ZORVAN_CALLBACK_ROUTING, {ZORVAN_TRACER_PATH, row.sMode}, asEnv);
        EXPECT_EQ(direct.nExitCode, 0) << direct.sErr;
        EXPECT_EQ(traced.nExitCode, 0) << traced.sErr;
        EXPECT_EQ(traced.sOut, direct.sOut);
        std::vector<std::string> asArrivals;
        std::istringstream lines(traced.sOut);
        for (std::string sLine; std::getline(lines, sLine);)
            asArrivals.push_back(sLine);
        ASSERT_EQ(asArrivals.size(), row.acExpected.size()) << traced.sOut;
        for (size_t n = 0; n < asArrivals.size(); n++)
            EXPECT_EQ(asArrivals[n][0], row.acExpected[n]) << traced.sOut;
        /* The simulated board names the board first: two boards, two. */
        if (row.sMode == "boards")
        {
            EXPECT_NE(asArrivals[0].substr(2, asArrivals[0].find(' ', 2) - 2),
                      asArrivals[1].substr(2, asArrivals[1].find(' ', 2) - 2));
        }
        std::vector<std::string> asTraced = Traced();
        EXPECT_EQ((size_t)std::count_if(asTraced.begin(), asTraced.end(),
                                        [](const std::string &s)
                                        { return s.rfind("Callback(", 0) == 0; }),
                  row.acExpected.size());
    }
}

/* A callback of its own for each (handle, event) enabled, from a fixed
   table: an enabling past its end answers the tracing library's status
   with a text that says so; the pairs it has keep working. */
TEST_F(TracerTest, EnablingPastTheCallbackTableAnswersItsOwnStatus)
{
    RunResult result = RunCommand(
        ZORVAN_CALLBACK_ROUTING, {ZORVAN_TRACER_PATH, "fill", "33"},
        {"ZORVAN_TRACE_LIBRARY=" ZORVAN_SIMULATED_PATH, "ZORVAN_TRACE_FILE=" + TracedFile()});
    EXPECT_EQ(result.nExitCode, 0) << result.sErr;
    RunResult direct =
        RunCommand(ZORVAN_CALLBACK_ROUTING, {ZORVAN_SIMULATED_PATH, "fill", "32"}, {});
    std::string sExpected = direct.sOut.substr(0, direct.sOut.find("text: "));
    sExpected += "event 33: status -32100\n"
                 "text: Tracing library: no callback left for nHandle=1, nEvent=33: it has 32, "
                 "one per (handle, event) enabled\n"
                 "event 1 again: status 0\n";
    EXPECT_EQ(result.sOut, sExpected);
    std::vector<std::string> asTraced = Traced();
    EXPECT_TRUE(std::any_of(asTraced.begin(), asTraced.end(),
                            [](const std::string &s)
                            {
                                return s.rfind("ZorvanSetEvent(nHandle=1, nEvent=33,", 0) == 0 &&
                                       EndsWith(s, ", answered by the tracing library]");
                            }));
}

/* The launcher asks the loader which file the program would take its
   ZORVAN functions from with the tracing library first; where that is
   not the tracing library it runs nothing and says what to unset. */
TEST_F(TracerTest, LauncherRefusesARunThatWouldNotBeTraced)
{
    const std::string sStandIn = std::string(ZORVAN_MAKER_STANDIN_DIR) + "/libZORVAN.so";
    struct Row
    {
        const char *szWhat;
        std::string sPreload;
        std::string sTaken; /* the file named; empty: the run is traced */
    };
    const Row aRows[] = {
        /* The maker's library by its own name: the program needs no other. */
        {"a ZORVAN library preloaded", sStandIn, std::filesystem::canonical(sStandIn).string()},
        /* Another name, the same functions: they come first. */
        {"a library of another name with the functions", ZORVAN_PARTIAL_DRIVER_PATH,
         std::filesystem::canonical(ZORVAN_PARTIAL_DRIVER_PATH).string()},
        {"a preload without them", "libdl.so.2", ""},
    };
    for (const Row &row : aRows)
    {
        SCOPED_TRACE(row.szWhat);
        /* Under a sanitizer its runtime must come first in every process
           that loads the build's own libraries, the launcher's shell too,
           and in the program, whatever is preloaded: only the stand-in,
           plain C, is refused there as elsewhere. */
        if (ZORVAN_SANITIZER[0] != '\0' && row.sPreload != sStandIn)
        {
            std::cout << "[ SKIPPED  ] " << row.szWhat << ": a preload comes before the "
                      << ZORVAN_SANITIZER " sanitizer's runtime\n";
            continue;
        }
        unlink(TracedFile().c_str());
        RunResult result = RunTracing("", {"7", "SUM"}, {"LD_PRELOAD=" + row.sPreload});
        if (row.sTaken.empty())
        {
            EXPECT_EQ(result.nExitCode, 0) << result.sErr;
            EXPECT_EQ(CallNames(TracedCalls(Traced())),
                      (std::vector<std::string>{"ZorvanInitialize", "ZorvanGetBoardSummary"}));
            continue;
        }
        EXPECT_EQ(result.nExitCode, EXIT_NOT_TRACED);
        EXPECT_EQ(result.sOut, "");
        EXPECT_EQ(result.sErr, "ZorvanExampleC-traced: the program would take its ZORVAN "
                               "functions from \"" +
                                   row.sTaken +
                                   "\", not from the tracing library: unset LD_PRELOAD to trace "
                                   "the run\n");
        EXPECT_FALSE(std::filesystem::exists(TracedFile()));
    }
}

} // namespace
