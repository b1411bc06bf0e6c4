/*
 * CaseFileTest.cpp - the reader of the case format: what it makes of
 * labels and named sequences, and the lines it refuses, each with its
 * file and line, for the Linux case programs and the Wine runner alike.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaseFile.h"
#include "CaseTable.h"
#include "Harness.h"

namespace
{

// Pair puts each of its parameters into a call; PairTwice passes its own SLOT on and then uses
// Pair again with a fixed slot, so one line can be seen to grow: "calls PairTwice SLOT=5" becomes
// five calls, slot 5 with word 4, the board type, slot 3 with word 8. Pair has to stand first,
// since a sequence may use only those named before it. The tests below count on these very calls.
const char *const SEQUENCES = "sequence Pair SLOT WORD\n"
                              "call ZorvanInitialize nSlot={SLOT}\n"
                              "call ZorvanReadRegister nOffset={WORD} nSize=4\n"
                              "end\n"
                              "sequence PairTwice SLOT\n"
                              "calls Pair SLOT={SLOT} WORD=4\n"
                              "call ZorvanGetBoardType\n"
                              "calls Pair SLOT=3 WORD=8\n"
                              "end\n";

// In the file itself, Why ends in \x21 \\{Empty}: an escape for "!" and an escaped backslash
// before {Empty}. Its value therefore holds the characters \{Empty}, which look like a named text
// and must stay as they are. Empty has nothing after its name and stands for no characters.
const char *const TEXTS = "text Why expected a \"number\"\\x21 \\\\{Empty}\n"
                          "text Empty \n";

/* A cases folder of one file, a.test, with the sequences and texts above
   and a usage text. */
class CaseFolder
{
  public:
    // Writes the four files before any Read, so the reader finds its companions beside a.test. A
    // refused case may bring its own sequences; the texts and the usage text are the same for all.
    explicit CaseFolder(const std::string &sCases, const std::string &sSequences = SEQUENCES)
    {
        Write("a.test", sCases);
        Write(CALL_SEQUENCES_FILE, sSequences);
        Write(NAMED_TEXTS_FILE, TEXTS);
        // The CR LF ends and the tab are there to be checked: a box keeps them all, while standard
        // output loses the CR.
        Write("usage.txt", "Usage: this\r\n\tand that\r\n");
    }
    // Reads from disk at each call and lets the reader's exception through, which the tests of
    // refused lines wait for. Only the path of a.test is handed over; the other files are found
    // from it.
    std::vector<FileCase> Read() const
    {
        return ReadCaseFile(m_dir.File("a.test"));
    }

  private:
    // Binary mode keeps LF and CR LF as the test wrote them. The stream is a temporary, closed at
    // the end of the statement, so the file is complete before anything reads it.
    void Write(const std::string &sName, const std::string &sText) const
    {
        std::ofstream(m_dir.File(sName), std::ios::binary) << sText;
    }
    TempDir m_dir;
};

/* Labels, named sequences (one using another, its own parameter passed
   on), the program of a case, its masked figures and the usage text. */
TEST(CaseFile, LabelsSequencesProgramsAndTheUsageText)
{
    // The label line ahead of the first test holds for the cases that name none, such as One; Two
    // and Three put their own in its place. Three must do so, because driver maker goes only with
    // the label maker.
    CaseFolder folder("label interrupt\n"
                      "test One\n"
                      "args 7 READ_REG 8\n"
                      "box-usage\n"
                      "err a\\tb\n"
                      "calls Pair SLOT=7 WORD=8\n"
                      "call ZorvanGetErrorString\n"
                      "end\n"
                      "test Two\n"
                      "label e2e interrupt\n"
                      "windows no\n"
                      "out-usage\n"
                      "calls none\n"
                      "end\n"
                      "test Three\n"
                      "driver maker\n"
                      "label maker\n"
                      "end\n"
                      "test Four\n"
                      "driver fake\n"
                      "end\n"
                      "test Rate\n"
                      "program ZorvanDmaRate\n"
                      "times masked\n"
                      "calls PairTwice SLOT=5\n"
                      "end\n");
    std::vector<FileCase> aCases = folder.Read();
    ASSERT_EQ(aCases.size(), 5u);
    EXPECT_EQ(aCases[0].sName, "a_One");
    // Lines count from 1 and the place is that of the "test" line: the label line is 1, "test One"
    // is 2.
    EXPECT_EQ(aCases[0].sWhere, "a.test:2");
    EXPECT_EQ(aCases[0].sLabels, "interrupt");
    // Lines of "calls" and "call" add to one list in the order written: two calls from Pair, then
    // the one written out.
    EXPECT_EQ(aCases[0].asCalls, (std::vector<std::string>{"ZorvanInitialize nSlot=7",
                                                           "ZorvanReadRegister nOffset=8 nSize=4",
                                                           "ZorvanGetErrorString"}));
    // Boxes and plain lines share one list, in the order of the case; bBox tells them apart.
    ASSERT_EQ(aCases[0].aErr.size(), 2u);
    EXPECT_TRUE(aCases[0].aErr[0].bBox);
    EXPECT_EQ(aCases[0].aErr[0].sText, "Usage: this\r\n\tand that\r\n");
    EXPECT_FALSE(aCases[0].aErr[1].bBox);
    EXPECT_EQ(aCases[0].aErr[1].sText, "a\tb");
    EXPECT_TRUE(RunsOnWindows(aCases[0]));
    // Blanks part the labels in the file, commas in the field.
    EXPECT_EQ(aCases[1].sLabels, "e2e,interrupt");
    // The same usage.txt as in the box of One, but with each CR LF turned into LF.
    EXPECT_EQ(aCases[1].sOut, "Usage: this\n\tand that\n");
    // "calls none" is still a check: the list is empty and compared, so a run that calls the
    // driver fails.
    EXPECT_TRUE(aCases[1].bCheckCalls);
    EXPECT_TRUE(aCases[1].asCalls.empty());
    EXPECT_FALSE(RunsOnWindows(aCases[1]));
    /* The Wine runner builds the stand-in for the maker's library, not
       the fake driver. */
    EXPECT_TRUE(RunsOnWindows(aCases[2]));
    EXPECT_FALSE(RunsOnWindows(aCases[3]));
    EXPECT_EQ(aCases[0].sProgram, "ZorvanExampleC");
    EXPECT_FALSE(aCases[0].bTimesMasked);
    EXPECT_EQ(aCases[4].sProgram, "ZorvanDmaRate");
    EXPECT_TRUE(aCases[4].bTimesMasked);
    // SLOT=5 reaches only the first use of Pair; the second has its slot fixed at 3.
    EXPECT_EQ(aCases[4].asCalls,
              (std::vector<std::string>{"ZorvanInitialize nSlot=5",
                                        "ZorvanReadRegister nOffset=4 nSize=4",
                                        "ZorvanGetBoardType", "ZorvanInitialize nSlot=3",
                                        "ZorvanReadRegister nOffset=8 nSize=4"}));
}

/* The rate tool's figures read " #", its other text as it is. */
TEST(CaseFile, MaskedTimes)
{
    // The three figures go, "inf" among them, each with the blanks before it: "        160.8"
    // becomes " #". The 4096, the 1024 and the version stay, so a number is not masked merely for
    // being one.
    EXPECT_EQ(MaskedTimes("      4096  read        160.8  inf  25.47\n"
                          "Board Summary: 1024 MiB, version 1.\n"),
              "      4096  read # # #\n"
              "Board Summary: 1024 MiB, version 1.\n");
}

/* A named text stands where a case writes \{NAME}, in each kind of text,
   as often as it is written; what it holds is not read again. */
TEST(CaseFile, NamedTextsStandWhereTheyAreNamed)
{
    CaseFolder folder("test One\n"
                      "arg \\{Why}\n"
                      "env X=\\{Empty}y\n"
                      "out [\\{Why}|\\{Why}]\\n\n"
                      "box No: \\{Why}\n"
                      "err \\{Empty}\n"
                      "end\n");
    std::vector<FileCase> aCases = folder.Read();
    ASSERT_EQ(aCases.size(), 1u);
    // Why as read once: \x21 has become "!" and the doubled backslash a single one. A second
    // reading would take the end for the text Empty and drop it.
    const std::string sWhy = "expected a \"number\"! \\{Empty}";
    EXPECT_EQ(aCases[0].asArgs, std::vector<std::string>{sWhy});
    EXPECT_EQ(aCases[0].asEnv, std::vector<std::string>{"X=y"});
    EXPECT_EQ(aCases[0].sOut, "[" + sWhy + "|" + sWhy + "]\n");
    ASSERT_EQ(aCases[0].aErr.size(), 2u);
    EXPECT_EQ(aCases[0].aErr[0].sText, "No: " + sWhy);
    // An err line whose text comes out empty still makes an entry; it is not left out.
    EXPECT_EQ(aCases[0].aErr[1].sText, "");
}

// The row's name, held by the base, comes first in the braces. Most rows stop after szReason and
// so use the common sequences.
struct RefusedCase : NamedRow
{
    const char *szBody; /* the lines between "test T" and "end" */
    const char *szWhere;
    // A part of the message, looked for anywhere in it, so a row need not give the full wording.
    const char *szReason;
    const char *szSequences = SEQUENCES; /* the folder's call-sequences.txt */
};

using CaseFileRefuses = RowsOf<::testing::Test, RefusedCase>;

TEST_P(CaseFileRefuses, TheLineWithItsPlace)
{
    CaseFolder folder(std::string("# a comment\ntest T\n") + GetParam().szBody + "end\n",
                      GetParam().szSequences);
    try
    {
        folder.Read();
        // Reached only if nothing was thrown. An exception of another type is not caught below and
        // fails the test through GoogleTest.
        ADD_FAILURE() << "read without a complaint";
    }
    catch (const std::runtime_error &error)
    {
        std::string sWhat = error.what();
        EXPECT_EQ(sWhat.rfind(GetParam().szWhere, 0), 0u) << sWhat;
        EXPECT_NE(sWhat.find(GetParam().szReason), std::string::npos) << sWhat;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CaseFileRefuses,
    ::testing::Values(
        RefusedCase{"UnknownWord", "colour red\n", "a.test:3", "unknown line"},
        RefusedCase{"UnknownEscape", "out a\\q\n", "a.test:3", "unknown escape"},
        RefusedCase{"ShortHexadecimalEscape", "arg \\x4\n", "a.test:3", "unknown escape"},
        RefusedCase{"UnknownNamedText", "box \\{Who}\n", "a.test:3",
                    "no text \\{Who} in texts.txt"},
        RefusedCase{"NamedTextNotClosed", "box \\{Why\n", "a.test:3", "unknown escape"},
        RefusedCase{"CallAfterCallsNone", "calls none\ncall ZorvanInitialize\n", "a.test:2",
                    "calls none, yet calls are listed"},
        RefusedCase{"CallsNoneAfterACall", "call ZorvanInitialize\ncalls none\n", "a.test:2",
                    "calls none, yet calls are listed"},
        RefusedCase{"CallAfterCallsAny", "calls any\ncall ZorvanInitialize\n", "a.test:4",
                    "calls any, yet calls are listed"},
        RefusedCase{"UnknownSequence", "calls Triple SLOT=7\n", "a.test:3", "calls takes none"},
        RefusedCase{"SequenceParameterMissing", "calls Pair SLOT=7\n", "a.test:3",
                    "needs every parameter"},
        RefusedCase{"SequenceParameterUnknown", "calls Pair SLOT=7 WORD=8 SIZE=4\n", "a.test:3",
                    "SIZE=4 is not a parameter"},
        /* A number is its digits alone, within its range: none is read
           as far as it goes. */
        RefusedCase{"ExitCodeWithATail", "exit 1x\n", "a.test:3",
                    "exit needs a number from 0 to 255: 1x"},
        RefusedCase{"ExitCodeOfLetters", "exit abc\n", "a.test:3", "exit needs a number"},
        RefusedCase{"ExitCodePastAByte", "exit 256\n", "a.test:3", "exit needs a number"},
        RefusedCase{"ExitCodeNegative", "exit -1\n", "a.test:3", "exit needs a number"},
        RefusedCase{"ExitCodeMissing", "exit\n", "a.test:3", "exit needs a number"},
        RefusedCase{"RunsWithATail", "runs 2x\n", "a.test:3",
                    "runs needs a number from 1 to 10000: 2x"},
        RefusedCase{"RunsNone", "runs 0\n", "a.test:3", "runs needs a number"},
        RefusedCase{"RunsPastItsRange", "runs 99999999999\n", "a.test:3", "runs needs a number"},
        RefusedCase{"RepeatOfLetters", "repeat abc\nout x\ndone\n", "a.test:3",
                    "repeat needs a number from 1 to 10000: abc"},
        RefusedCase{"RepeatSigned", "repeat +2\nout x\ndone\n", "a.test:3",
                    "repeat needs a number"},
        RefusedCase{"UnknownLabel", "label nightly\n", "a.test:3", "\"nightly\" is not one of"},
        RefusedCase{"UnknownProgram", "program ZorvanExampleD\n", "a.test:3",
                    "\"ZorvanExampleD\" is not one of ZorvanExampleC ZorvanDmaRate"},
        RefusedCase{"MakerDriverWithoutItsLabel", "driver maker\n", "a.test:2",
                    "the label maker is for the cases of driver maker"},
        RefusedCase{"MakerLabelOnTheSimulatedBoard", "label maker\n", "a.test:2",
                    "the label maker is for the cases of driver maker"},
        /* A sequence may use only one named before it, and pass on only
           its own parameters. */
        RefusedCase{"SequenceUsingALaterOne", "", "call-sequences.txt:2",
                    "calls takes none, any or the name of a sequence",
                    "sequence A\ncalls B\nend\nsequence B\ncall ZorvanGetBoardType\nend\n"},
        RefusedCase{"SequencePassingOnAParameterNotItsOwn", "", "call-sequences.txt:5",
                    "{Y} is not a parameter of the sequence",
                    "sequence B X\ncall ZorvanInitialize nSlot={X}\nend\nsequence A\ncalls B "
                    "X={Y}\nend\n"}),
    RowName<RefusedCase>);

} // namespace
