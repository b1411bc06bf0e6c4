/*
 * VersionTest.cpp - --version names the driver library that the program
 * is bound to, however the library came in (the build tree's RUNPATH,
 * LD_LIBRARY_PATH, LD_PRELOAD, the tracing library's launcher, a program
 * built without position-independent code), and shows the library's text
 * for status 0; it opens no board: its one driver call is that text's
 * query.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

const char SIMULATED_TEXT[] = "No error (simulated board, not a maker's library)";
const char TEXT_QUERY[] = "ZorvanGetErrorString nError=0 nSize=128";

/* What --version prints for the library sLibrary whose text for status 0
   is sText: the library by its file, whatever way the loader named it. */
std::string VersionOutput(const std::string &sLibrary, const std::string &sText)
{
    return "ZorvanExampleC " ZORVAN_VERSION "\nDriver library: " +
           std::filesystem::canonical(sLibrary).string() +
           "\nDriver's text for status 0: " + sText + "\n";
}

/* The simulated board, as the loader finds it for the program. */
std::string SimulatedBoard()
{
    std::string sLibrary = DriverLibraryOf({});
    EXPECT_FALSE(sLibrary.empty()) << "the loader finds no ZORVAN library for the program";
    return sLibrary;
}

TEST_F(ProgramTest, VersionNamesTheSimulatedBoardAndOpensNoBoard)
{
    RunResult result = RunSim({"--version"});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sOut, VersionOutput(SimulatedBoard(), SIMULATED_TEXT));
    EXPECT_EQ(result.sErr, "");
    ExpectCalls(Trace(), {TEXT_QUERY});
}

TEST_F(ProgramTest, VersionNamesTheLibraryThatLdLibraryPathSwapsIn)
{
    RunResult result = RunFake({"--version"});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sOut, VersionOutput(std::string(g_szFakeDriverDir) + "/libZORVAN.so",
                                         "fake driver error 0"));
    EXPECT_TRUE(Trace().empty());
    ExpectCalls(Record(), {"ZorvanGetErrorString nError=0"});
}

/* A preloaded library's functions take the place of those of the library
   that the program needs, which is still loaded. */
TEST_F(ProgramTest, VersionNamesThePreloadedLibrary)
{
    if (*g_szAwkwardDriverDir == '\0')
        GTEST_SKIP() << "no awkward driver in this build";
    const std::string sAwkward = std::string(g_szAwkwardDriverDir) + "/libZORVAN.so";
    /* Under AddressSanitizer its runtime would refuse to come after the
       preloaded library, in which it has nothing to watch. */
    RunResult result =
        RunProgram({"--version"},
                   {"LD_PRELOAD=" + sAwkward, "ZORVAN_AWKWARD_RECORD=" + RecordFile(),
                    "ZORVAN_SIM_TRACE=" + TraceFile(), "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sOut, VersionOutput(sAwkward, "unknown status 0"));
    EXPECT_TRUE(Trace().empty());
    ExpectCalls(Record(), {"ZorvanGetErrorString nError=0"});
}

/* The tracing library is the program's library, and its text names the
   library that it passes the calls to; its trace shows that library's own
   text. */
TEST_F(ProgramTest, VersionThroughTheTracingLibraryNamesBothLibraries)
{
    RunResult result = RunTraced("", {"--version"});
    EXPECT_EQ(result.nExitCode, 0);
    std::vector<std::string> asTraced = Traced();
    ASSERT_FALSE(asTraced.empty());
    const std::string sStart = "# ZORVAN tracing library: calls go to \"";
    ASSERT_EQ(asTraced.front().rfind(sStart, 0), 0u) << asTraced.front();
    std::string sPassedTo = asTraced.front().substr(sStart.size());
    sPassedTo.pop_back();
    EXPECT_TRUE(std::filesystem::equivalent(sPassedTo, SimulatedBoard())) << sPassedTo;
    /* Cut at the 128 bytes that the program gives, its NUL among them. */
    std::string sText = "Tracing library: calls go to \"" + sPassedTo + "\": " + SIMULATED_TEXT;
    EXPECT_EQ(result.sOut, VersionOutput(ZORVAN_TRACER_PATH, sText.substr(0, 127)));
    ExpectCalls(Trace(), {TEXT_QUERY});
    std::vector<std::string> asCalls = TracedCalls(asTraced);
    ASSERT_EQ(asCalls.size(), 1u);
    EXPECT_EQ(CallArg(asCalls[0], "szError"), std::string("\"") + SIMULATED_TEXT + "\"");
}

/* What the library and its folder's name hold is outside text: shown on
   one line, a control byte escaped, the text's end of line dropped. The
   stand-in's copy, in a folder whose name holds an ESC. */
TEST_F(ProgramTest, VersionShowsTheLibrarysBytesEscaped)
{
    TempDir dir;
    const std::string sFolder = dir.File("lib\x1B[2J");
    std::filesystem::create_directory(sFolder);
    std::filesystem::copy_file(ZORVAN_STANDIN_PATH, sFolder + "/libZORVAN.so");
    RunResult result = RunProgram({"--version"}, {"LD_LIBRARY_PATH=" + sFolder,
                                                  "ZORVAN_MAKER_TEXT=No error\x1B]0;pwned\a\r\n"});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sOut, "ZorvanExampleC " ZORVAN_VERSION "\nDriver library: " +
                               std::filesystem::canonical(dir.Path()).string() +
                               "/lib\\x1B[2J/libZORVAN.so\n"
                               "Driver's text for status 0: No error\\x1B]0;pwned\\x07\n");
}

/* Built without position-independent code, the program takes the
   function's address from a stub of its own, in the program's file. */
TEST_F(ProgramTest, VersionWithoutPositionIndependentCodeNamesTheLibraryNotTheProgram)
{
    if (*ZORVAN_NO_PIE_PROGRAM_PATH == '\0')
        GTEST_SKIP() << "no program without position-independent code in this build";
    RunResult result =
        RunCommand(ZORVAN_NO_PIE_PROGRAM_PATH, {"--version"}, {"ZORVAN_SIM_TRACE=" + TraceFile()});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sOut, VersionOutput(SimulatedBoard(), SIMULATED_TEXT));
    ExpectCalls(Trace(), {TEXT_QUERY});
}

} // namespace
