/*
 * CommandLineTest.cpp - the command line's rules, run against the
 * recording driver: which slot is opened, which keyword runs, when the
 * usage text ends the run and whether the board was opened first.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

enum Usage
{
    NO_USAGE,
    USAGE
};

struct CommandLineCase
{
    std::string sName;
    std::vector<std::string> asArgs;
    int nExitCode;
    std::string sOut;
    Usage usage;
    std::vector<ExpectedCall> asCalls;
};

const std::string SUMMARY_LINE = "Board Summary: recording driver.\n";

CommandLineCase UsageBeforeOpen(const std::string &sName, const std::vector<std::string> &asArgs)
{
    return {sName, asArgs, 1, "", USAGE, {}};
}

CommandLineCase UsageAfterOpen(const std::string &sName, const std::vector<std::string> &asArgs)
{
    return {sName, asArgs, 1, "", USAGE, {"ZorvanInitialize nSlot=7"}};
}

CommandLineCase Summary(const std::string &sName, const std::vector<std::string> &asArgs, int nSlot)
{
    return {sName,
            asArgs,
            0,
            SUMMARY_LINE + ClosingLine(0),
            NO_USAGE,
            {"ZorvanInitialize nSlot=" + std::to_string(nSlot),
             "ZorvanGetBoardSummary nHandle=1 nSize=512"}};
}

CommandLineCase ReadRegister(const std::string &sName, const std::vector<std::string> &asArgs,
                             int nOffset)
{
    return {sName,
            asArgs,
            0,
            ClosingLine(0),
            NO_USAGE,
            {"ZorvanInitialize nSlot=7",
             "ZorvanReadRegister nHandle=1 nOffset=" + std::to_string(nOffset) + " nSize=4"}};
}

std::vector<CommandLineCase> Cases()
{
    std::vector<CommandLineCase> aCases = {
        UsageBeforeOpen("NoArgument", {}),
        UsageBeforeOpen("OneArgument", {"7"}),
        UsageBeforeOpen("SlotMinusOne", {"-1", "SUM"}),
        UsageBeforeOpen("Slot32768", {"32768", "SUM"}),
        UsageBeforeOpen("Slot0xFFFF", {"0xFFFF", "SUM"}),
        UsageBeforeOpen("SlotBit15AboveSixteenBits", {"98304", "SUM"}),
        UsageBeforeOpen("SlotBeyond32BitsSaturates", {"2147483648", "SUM"}),
        UsageBeforeOpen("SlotFarBeyond32Bits", {"99999999999999999999999", "SUM"}),

        Summary("Slot7", {"7", "SUM"}, 7),
        Summary("Slot65536IsSlot0", {"65536", "SUM"}, 0),
        Summary("Slot65543IsSlot7", {"65543", "SUM"}, 7),
        Summary("SlotWithoutDigitsIsSlot0", {"abc", "SUM"}, 0),
        Summary("EmptySlotTextIsSlot0", {"", "SUM"}, 0),
        Summary("SlotWithTrailingLetters", {"7xyz", "SUM"}, 7),
        Summary("SlotOctal", {"010", "SUM"}, 8),
        Summary("SlotHexadecimal", {"0x60c", "SUM"}, 1548),
        Summary("SlotHexadecimalUpperCase", {"0X60C", "SUM"}, 1548),
        Summary("SlotLeadingBlanksAndSign", {"  +12", "SUM"}, 12),
        Summary("SlotLargestPositive", {"32767", "SUM"}, 32767),
        Summary("SlotMinus65536IsSlot0", {"-65536", "SUM"}, 0),
        Summary("SlotBelow32BitsSaturatesToSlot0", {"-2147483649", "SUM"}, 0),

        Summary("KeywordLowerCase", {"7", "sum"}, 7),
        Summary("KeywordMixedCase", {"7", "Sum"}, 7),
        Summary("KeywordOddCase", {"7", "sUm"}, 7),
        Summary("SumIgnoresThirdArgument", {"7", "SUM", "junk"}, 7),
        Summary("SumIgnoresFurtherArguments", {"7", "SUM", "a", "b", "c"}, 7),
        ReadRegister("LowerCaseKeywordWithParameter", {"7", "read_reg", "8"}, 8),
        ReadRegister("ArgumentsAfterParameterIgnored", {"7", "READ_REG", "8", "16", "x"}, 8),

        UsageAfterOpen("UsageSpellingLoadVolotile", {"7", "LOAD_VOLOTILE", "x.svf"}),
        UsageAfterOpen("UsageSpellingDamRead", {"7", "DAM_READ", "64"}),
        UsageAfterOpen("UsageSpellingDamWrite", {"7", "DAM_WRITE", "64"}),
        UsageAfterOpen("KeywordWithExtraLetters", {"7", "SUMMARY"}),
        UsageAfterOpen("ShortenedKeyword", {"7", "DMA"}),
        UsageAfterOpen("ShortenedKeywordWithParameter", {"7", "DMA", "64"}),
        UsageAfterOpen("EmptyKeyword", {"7", ""}),
        UsageAfterOpen("KeywordWithTrailingBlank", {"7", "SUM "}),
        UsageAfterOpen("KeywordOfHighBytes", {"7", "\xff\xfe\x01"}),
    };
    for (const char *szKeyword :
         {"LOAD_VOLATILE", "LOAD_EEPROM", "READ_REG", "READ_MEM", "WRITE_REG", "WRITE_MEM",
          "IOBANKBYPASS", "DMA_READ", "DMA_WRITE", "dma_write", "Load_Eeprom"})
        aCases.push_back(
            UsageBeforeOpen(std::string("MissingParameter_") + szKeyword, {"7", szKeyword}));
    return aCases;
}

void PrintTo(const CommandLineCase &c, std::ostream *pOut)
{
    *pOut << c.sName;
}

class CommandLine : public ProgramTest, public ::testing::WithParamInterface<CommandLineCase>
{
};

TEST_P(CommandLine, EndsAsTheRulesSay)
{
    const CommandLineCase &c = GetParam();
    RunResult result = RunRecording(c.asArgs);

    EXPECT_EQ(result.nExitCode, c.nExitCode);
    EXPECT_EQ(result.sOut, c.sOut);
    EXPECT_EQ(result.sErr, c.usage == USAGE ? Box(UsageText()) : std::string());
    std::string sWhy = MatchCalls(Record(), c.asCalls);
    EXPECT_TRUE(sWhy.empty()) << sWhy;
    EXPECT_TRUE(Trace().empty()) << "the simulated board was called: " << Trace().front();
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CommandLineCase> &info)
                         {
                             std::string s = info.param.sName;
                             for (char &c : s)
                                 if (!isalnum((unsigned char)c))
                                     c = '_';
                             return s;
                         });

TEST_F(ProgramTest, RecordingDriverTakesTheSimulatedBoardsPlace)
{
    /* The same binary, first with the simulated board it was linked
       against, then with the recording driver in front of it. */
    RunResult sim = RunSim({"7", "SUM"});
    EXPECT_EQ(sim.nExitCode, 0);
    EXPECT_FALSE(Trace().empty());
    EXPECT_TRUE(Record().empty());
    EXPECT_NE(sim.sOut, SUMMARY_LINE + ClosingLine(0));

    std::remove(TraceFile().c_str());
    RunResult recording = RunRecording({"7", "SUM"});
    EXPECT_EQ(recording.nExitCode, 0);
    EXPECT_EQ(recording.sOut, SUMMARY_LINE + ClosingLine(0));
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Record().size(), 2u);
}

TEST_F(ProgramTest, InterruptTakesNoParameter)
{
    RunResult result = RunRecording({"7", "interrupt"});

    std::string sOut;
    std::vector<ExpectedCall> asCalls = {"ZorvanInitialize nSlot=7", "ZorvanGetBoardType",
                                         "ZorvanSetEvent nEvent=1 nEnable=1 "
                                         "pfnCallback=<function> nParam=111"};
    /* The recording driver answers every wait with an event. */
    for (int n = 1; n <= 10; ++n)
    {
        sOut += "Interrupt received #" + std::to_string(n) + "\r\n";
        asCalls.push_back("ZorvanWrite nSpace=1 nOffset=1004 nWidth=4 nCount=1");
        asCalls.push_back("ZorvanWrite nSpace=1 nOffset=1004 nWidth=4 nCount=1");
        asCalls.push_back("ZorvanWaitOnEvent nEvent=1 nTimeout=1000");
    }
    asCalls.push_back("ZorvanSetEvent nEvent=1 nEnable=0 pfnCallback=NULL nParam=0");

    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sOut, sOut + ClosingLine(0));
    EXPECT_EQ(result.sErr, "");
    std::string sWhy = MatchCalls(Record(), asCalls);
    EXPECT_TRUE(sWhy.empty()) << sWhy;
}

} // namespace
