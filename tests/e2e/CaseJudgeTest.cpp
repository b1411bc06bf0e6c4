/*
 * CaseJudgeTest.cpp - the one judge of a case: a call's values read
 * outside the quoted texts of its trace line, the boxes of Wine's relay
 * trace, and ZorvanCaseList --judge, through which the Wine runner asks
 * it, judging a run left in a folder.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "CaseFile.h"
#include "CaseJudge.h"
#include "CaseTable.h"
#include "Harness.h"

namespace
{

/* A file name that holds what looks like a later argument. */
const std::string LOAD_LINE = "ZorvanLoadConfiguration(nHandle=1, szFileName=\"a, nMode=2)\", "
                              "nMode=1) -> nStatus=0";

// Joins what the judge finds, one problem to a line in the judge's order, so that a single
// comparison checks wording, number and order at once. An empty string means the run passed.
std::string Problems(const FileCase &c, const FinishedRun &run, BoxesShown boxes)
{
    std::string s;
    for (const std::string &sProblem : CaseProblems(c, run, boxes))
        s += sProblem + "\n";
    return s;
}

// LOAD_LINE has nMode=2 inside the quoted file name and nMode=1 after it. A plain search would
// meet the 2 first, pass the wrong case and so hide a wrong argument. Calls are judged alike
// whichever way the boxes are shown, hence the loop.
TEST(CaseJudge, TakesAValueFromOutsideTheQuotedTexts)
{
    FinishedRun run;
    run.result.nExitCode = 0;
    run.asTrace = {LOAD_LINE};
    FileCase c;
    for (BoxesShown boxes : {BOXES_ON_STDERR, BOXES_IN_RELAY_TRACE})
    {
        // Only the values a case names are compared; the handle and the file name are in the trace
        // line but not asked for.
        c.asCalls = {"ZorvanLoadConfiguration nMode=1"};
        EXPECT_EQ(Problems(c, run, boxes), "");
        c.asCalls = {"ZorvanLoadConfiguration nMode=2"};
        // Calls are counted from 0 in the messages.
        EXPECT_EQ(Problems(c, run, boxes), "call 0: expected nMode=2 in " + LOAD_LINE + "\n");
    }
}

// One case and one run are changed step by step, each step starting from what the last one left,
// so the blocks cannot be reordered or dropped singly.
TEST(CaseJudge, EndOutputAndCalls)
{
    FileCase c;
    c.nExitCode = 249;
    c.sOut = "Board Summary: one\r\nFPGA Done (Status=0)\r\n";
    c.asCalls = {"ZorvanInitialize nSlot=7"};
    FinishedRun run;
    run.result.nExitCode = 249;
    run.result.sOut = c.sOut;
    run.asTrace = {"ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0"};
    EXPECT_EQ(Problems(c, run, BOXES_ON_STDERR), "");

    run.result.nExitCode = 0;
    // "Board Summary: one" fills bytes 0 to 17, so the missing CR shows at byte 18.
    run.result.sOut = "Board Summary: one\nFPGA Done (Status=0)\r\n";
    run.asTrace.push_back("ZorvanClose(nHandle=1) -> nStatus=0");
    // A line that is no call is reported by itself and takes no number: the further call is still
    // call 1. It also comes first in the report, though it is last in the trace.
    run.asTrace.push_back("FPGA Done (Status=0)");
    EXPECT_EQ(Problems(c, run, BOXES_ON_STDERR),
              "exit code 0, expected exit code 249\n"
              "standard output differs from byte 18 on: expected \"Board Summary: one\\r\\nFPGA "
              "Done (Status=0)\\r\\n\", got \"Board Summary: one\\nFPGA Done (Status=0)\\r\\n\"\n"
              "a trace line that is no driver call: FPGA Done (Status=0)\n"
              "unexpected further call 1: ZorvanClose(nHandle=1) -> nStatus=0\n");

    // Without a check of calls the list in asCalls is not compared, yet for the maker's driver any
    // call traced by the simulated board is a problem: the program would have run against the
    // wrong library.
    c.sDriver = "maker";
    c.bCheckCalls = false;
    run.result.nExitCode = 249;
    run.result.sOut = c.sOut;
    run.asTrace.resize(1);
    EXPECT_EQ(Problems(c, run, BOXES_ON_STDERR),
              "the simulated board was called: " + run.asTrace[0] + "\n");

    run.asTrace.clear();
    // A signal asked for takes the place of the exit code: 249 is still what nExitCode says, but
    // ending with it no longer passes.
    c.nSignal = SIGPIPE;
    EXPECT_EQ(Problems(c, run, BOXES_ON_STDERR),
              "exit code 249, expected signal " + std::to_string(SIGPIPE) + "\n");
    // A run ended by a signal has no exit code of its own; here -1 stands in its field, and the
    // judge goes by the signal.
    run.result.nExitCode = -1;
    run.result.nSignal = SIGPIPE;
    EXPECT_EQ(Problems(c, run, BOXES_ON_STDERR), "");
    c.nSignal = 0;
    EXPECT_EQ(Problems(c, run, BOXES_ON_STDERR),
              "ended by signal " + std::to_string(SIGPIPE) + ", expected exit code 249\n");
}

/* Standard error as Wine leaves it: the relay lines of each box's beep
   and call, among lines of its own and the program's, CR LF ended. */
std::string Relay(const std::string &sShown, const std::string &sTitle = "Zorvan example program")
{
    // The shown text comes as the trace writes it, closing quote included, so that a caller can
    // put "..." after the quote, the mark of a text cut short. The title gets its quotes here. The
    // Ret line names MessageBoxA again and must not count as a second box.
    return "0024:Call user32.MessageBeep(00000000) ret=7b0123ab\r\n"
           "0024:Call user32.MessageBoxA(00000000,0021f9a8 \"" +
           sShown + ",0021fa00 \"" + sTitle + "\",00000000) ret=7b0123cd\r\n" +
           "0024:Ret  user32.MessageBoxA() retval=00000001 ret=7b0123cd\r\n";
}

struct RelayRow : NamedRow
{
    std::vector<StderrLine> aErr; /* the case's boxes and lines */
    std::string sErr;             /* the run's standard error */
    // Compared whole, so a row lists each problem in order, with its line end.
    const char *szProblems;       /* what the judge says, "" for nothing */
};

using RelayBoxes = RowsOf<::testing::Test, RelayRow>;

TEST_P(RelayBoxes, AreJudgedAsWineShowsThem)
{
    FileCase c;
    c.aErr = GetParam().aErr;
    FinishedRun run;
    // The exit code a new FileCase expects; with no output, calls or trace on either side, only
    // the boxes and lines can differ.
    run.result.nExitCode = 0;
    run.result.sErr = GetParam().sErr;
    EXPECT_EQ(Problems(c, run, BOXES_IN_RELAY_TRACE), GetParam().szProblems);
}

// Dots after the closing quote mean a cut text, compared only as far as shown: "No card" has 7
// characters, so 7 of the expected text are held against it, "No boar". Dots inside the quotes are
// part of the text, and a short text without the mark is simply wrong. WithoutItsBeep cuts off
// Relay's first line, the beep. A plain line must match a whole line, its CR aside; a longer one
// that begins the same is not enough, while lines the case does not name, such as Wine's own, are
// passed over.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RelayBoxes,
    ::testing::Values(
        RelayRow{"Shown", {{true, "No board"}}, Relay("No board\""), ""},
        RelayRow{"EscapedAsTheTraceEscapes",
                 {{true, "a\nb\r\t\"c\" \\ \x01\x7f\xe9"}},
                 Relay("a\\nb\\r\\t\\\"c\\\" \\\\ \\x01\\x7f\\xe9\""),
                 ""},
        RelayRow{
            "CutShortAfterAPrefix", {{true, "No board in slot 7"}}, Relay("No board\"..."), ""},
        RelayRow{"CutShortAfterAnotherText",
                 {{true, "No board in slot 7"}},
                 Relay("No card\"..."),
                 "box 1 text differs: expected \"No boar\", shown \"No card\"\n"},
        RelayRow{"ShorterNotCut",
                 {{true, "No board in slot 7"}},
                 Relay("No board\""),
                 "box 1 text differs: expected \"No board in slot 7\", shown \"No board\"\n"},
        RelayRow{"WithDotsOfItsOwn", {{true, "Wait..."}}, Relay("Wait...\""), ""},
        RelayRow{"TwoInOrder",
                 {{true, "one"}, {true, "two"}},
                 Relay("two\"") + Relay("one\""),
                 "box 1 text differs: expected \"one\", shown \"two\"\n"
                 "box 2 text differs: expected \"two\", shown \"one\"\n"},
        RelayRow{"OfAnotherTitle",
                 {{true, "one"}},
                 Relay("one\"", "Error"),
                 "box 1 is not owner-less, MB_OK and titled \"Zorvan example program\": Call "
                 "user32.MessageBoxA(00000000,0021f9a8 \"one\",0021fa00 \"Error\",00000000) "
                 "ret=7b0123cd\r\n"},
        RelayRow{"WithoutItsBeep",
                 {{true, "one"}},
                 Relay("one\"").substr(Relay("one\"").find('\n') + 1),
                 "1 boxes after 0 beeps of type MB_OK, expected 1 of each\n"
                 "    Call user32.MessageBoxA(00000000,0021f9a8 \"one\",0021fa00 \"Zorvan "
                 "example program\",00000000) ret=7b0123cd\r\n"},
        RelayRow{"NoneShown",
                 {{true, "one"}},
                 "",
                 "0 boxes after 0 beeps of type MB_OK, expected 1 of each\n"},
        RelayRow{"ALineBesideTheTrace",
                 {{true, "one"}, {false, "ZorvanExampleC: a line"}},
                 "fixme:somewhere\r\nZorvanExampleC: a line\r\n" + Relay("one\""),
                 ""},
        RelayRow{"ALineNotThere",
                 {{false, "ZorvanExampleC: a line"}},
                 "ZorvanExampleC: a line and more\r\n",
                 "standard error lacks the line: ZorvanExampleC: a line\n"}),
    RowName<RelayRow>);

/* The Wine runner's way: a run left in a folder, judged by the case of
   its name, nothing printed and exit code 0 when it ends as the case
   says. */
TEST(CaseJudge, JudgesARunLeftInAFolder)
{
    TempDir cases, run;
    WriteFile(cases.File("usage.txt"), "Usage: this\r\n");
    // Load and Fine differ only in the nMode they expect, so the one run below fails the first and
    // passes the second.
    WriteFile(cases.File("a.test"), "test Load\n"
                                    "exit 249\n"
                                    "out FPGA Done\\r\\n\n"
                                    "box No file\n"
                                    "call ZorvanLoadConfiguration nMode=2\n"
                                    "end\n"
                                    "test Fine\n"
                                    "exit 249\n"
                                    "out FPGA Done\\r\\n\n"
                                    "box No file\n"
                                    "call ZorvanLoadConfiguration nMode=1\n"
                                    "end\n");
    // The four files are all the judge gets of the run: the exit code as text, the two outputs and
    // the trace.
    WriteFile(run.File("exit"), "249\n");
    WriteFile(run.File("stdout.bin"), "FPGA Done\r\n");
    WriteFile(run.File("stderr.txt"), Relay("No file\""));
    WriteFile(run.File("trace.txt"), LOAD_LINE + "\r\n");
    // Starts the tool as a process of its own, as the Wine runner does, on the same two folders
    // each time; only the case's name changes.
    auto Judge = [&](const std::string &sName) {
        return RunCommand(ZORVAN_CASE_LIST, {"--judge", cases.Path(), sName, run.Path()}, {});
    };

    RunResult judged = Judge("a_Load");
    EXPECT_EQ(judged.nExitCode, 1);
    // The trace file ends its lines with CR LF, yet the message has no CR: it is taken off before
    // the line is judged.
    EXPECT_EQ(judged.sOut, "call 0: expected nMode=2 in " + LOAD_LINE + "\n");
    judged = Judge("a_Fine");
    EXPECT_EQ(judged.nExitCode, 0) << judged.sOut;
    EXPECT_EQ(judged.sOut, "");
    judged = Judge("a_None");
    // Exit code 2 keeps a case that cannot be found apart from a run that failed, which is 1; its
    // message goes to standard error, not among the problems on standard output.
    EXPECT_EQ(judged.nExitCode, 2);
    EXPECT_NE(judged.sErr.find("no case a_None"), std::string::npos) << judged.sErr;
}

} // namespace
