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

struct CommandLineCase
{
    std::string sName;
    std::vector<std::string> asArgs;
    int nExitCode;
    std::string sOut;
    std::string sErr;
    std::vector<ExpectedCall> asCalls;
};

const std::string SUMMARY_LINE = "Board Summary: recording driver.\n";
const char KEYWORDS[] = "one of LOAD_VOLATILE, LOAD_EEPROM, READ_REG, READ_MEM, WRITE_REG, "
                        "WRITE_MEM, IOBANKBYPASS, INTERRUPT, DMA_READ, DMA_WRITE or SUM";
const char SLOT_EXPECTED[] =
    "a slot number from 0 to 32767 (decimal, hexadecimal after 0x or octal after 0) or a "
    "bus/device address as lspci shows it (BB:DD.F or 0000:BB:DD.F, function 0)";
const char OFFSET_EXPECTED[] = "a byte offset, decimal from -2147483648 to 2147483647 or "
                               "hexadecimal from 0x0 to 0xFFFFFFFF";
const char ROUTING_EXPECTED[] = "a routing value from 0 to 255, decimal or hexadecimal after 0x";
const char COUNT_EXPECTED[] =
    "a number of bytes from 4 to 4294967295, decimal or hexadecimal after 0x";
const char NOT_A_NUMBER[] = "is not a number";
const char OUT_OF_RANGE[] = "is out of range";
const char NOT_A_SLOT[] = "is not a slot number or bus/device address";
const char NOT_OPENABLE[] =
    "names a domain or function other than 0, which the driver's number has no room for";

std::string Quoted(const std::string &s)
{
    return "\"" + s + "\"";
}

/* The reason's box, then the usage box; the board opened first only for
   an unknown keyword. */
CommandLineCase Refused(const std::string &sName, const std::vector<std::string> &asArgs,
                        const std::string &sWhy, bool bOpened = false)
{
    std::vector<ExpectedCall> asCalls;
    if (bOpened)
        asCalls.push_back("ZorvanInitialize nSlot=7");
    return {sName, asArgs, 1, "", Box(sWhy) + Box(UsageText()), asCalls};
}

CommandLineCase BadSlot(const std::string &sName, const std::string &sSlot, const char *szWhat)
{
    return Refused(sName, {sSlot, "SUM"},
                   "The slot or address " + Quoted(sSlot) + " " + szWhat + ": expected " +
                       SLOT_EXPECTED + ".");
}

CommandLineCase BadParameter(const std::string &sName, const std::string &sKeyword,
                             const std::string &sParam, const char *szWhat, const char *szExpected)
{
    return Refused(sName, {"7", sKeyword, sParam},
                   "The parameter " + Quoted(sParam) + " of " + sKeyword + " " + szWhat +
                       ": expected " + szExpected + ".");
}

CommandLineCase MissingParameter(const std::string &sKeyword, const char *szExpected)
{
    return Refused("MissingParameter_" + sKeyword, {"7", sKeyword},
                   sKeyword + " needs a parameter: expected " + szExpected + ".");
}

CommandLineCase UnknownKeyword(const std::string &sName, const std::vector<std::string> &asArgs,
                               const std::string &sQuoted)
{
    return Refused(sName, asArgs, "Unknown operation " + sQuoted + ": expected " + KEYWORDS + ".",
                   true);
}

CommandLineCase Summary(const std::string &sName, const std::vector<std::string> &asArgs, int nSlot)
{
    return {sName,
            asArgs,
            0,
            SUMMARY_LINE + ClosingLine(0),
            "",
            {"ZorvanInitialize nSlot=" + std::to_string(nSlot),
             "ZorvanGetBoardSummary nHandle=1 nSize=512"}};
}

CommandLineCase WordCall(const std::string &sName, const std::vector<std::string> &asArgs,
                         const std::string &sCall, int nOffset)
{
    return {sName,
            asArgs,
            0,
            ClosingLine(0),
            "",
            {"ZorvanInitialize nSlot=7",
             sCall + " nHandle=1 nOffset=" + std::to_string(nOffset) + " nSize=4"}};
}

CommandLineCase ReadRegister(const std::string &sName, const std::vector<std::string> &asArgs,
                             int nOffset)
{
    return WordCall(sName, asArgs, "ZorvanReadRegister", nOffset);
}

std::vector<CommandLineCase> Cases()
{
    const std::string sLong(200, 'x');
    std::vector<CommandLineCase> aCases = {
        {"NoArgument", {}, 1, "", Box(UsageText()), {}},
        Refused("OneArgument", {"7"},
                std::string("No operation after the slot or address \"7\": expected ") + KEYWORDS +
                    "."),

        BadSlot("SlotMinusOne", "-1", OUT_OF_RANGE),
        BadSlot("Slot32768", "32768", OUT_OF_RANGE),
        BadSlot("Slot0xFFFF", "0xFFFF", OUT_OF_RANGE),
        BadSlot("Slot65536DoesNotWrapToSlot0", "65536", OUT_OF_RANGE),
        BadSlot("Slot65543DoesNotWrapToSlot7", "65543", OUT_OF_RANGE),
        BadSlot("SlotBeyond32Bits", "2147483648", OUT_OF_RANGE),
        BadSlot("SlotFarBeyond32Bits", "99999999999999999999999", OUT_OF_RANGE),
        BadSlot("SlotMinus65536", "-65536", OUT_OF_RANGE),
        BadSlot("SlotWithoutDigits", "abc", NOT_A_SLOT),
        BadSlot("SlotLetterFirst", "x7", NOT_A_SLOT),
        BadSlot("EmptySlotText", "", NOT_A_SLOT),
        Refused("SlotBlanksOnly", {" \t", "SUM"},
                std::string("The slot or address \" \\x09\" ") + NOT_A_SLOT + ": expected " +
                    SLOT_EXPECTED + "."),
        BadSlot("SlotWithTrailingLetters", "7xyz", NOT_A_SLOT),
        BadSlot("SlotTwoNumbers", "7 8", NOT_A_SLOT),
        BadSlot("SlotOctalWithEight", "08", NOT_A_SLOT),
        BadSlot("SlotHexadecimalPrefixAlone", "0x", NOT_A_SLOT),
        BadSlot("BusAddressFunction1", "06:0c.1", NOT_OPENABLE),
        BadSlot("BusAddressDomain1", "0001:06:0c.0", NOT_OPENABLE),
        BadSlot("BusAddressDevice20", "06:20.0", NOT_A_SLOT),
        BadSlot("BusAddressOneBusDigit", "6:0c.0", NOT_A_SLOT),
        BadSlot("BusAddressWithoutFunction", "06:0c", NOT_A_SLOT),
        BadSlot("BusAddressFunction8", "06:0c.8", NOT_A_SLOT),
        BadSlot("BusAddressShortDomain", "000:06:0c.0", NOT_A_SLOT),
        BadSlot("BusAddressTrailingText", "06:0c.0x", NOT_A_SLOT),
        BadSlot("BusAddressBeyond32767", "80:00.0", OUT_OF_RANGE),
        /* A long argument is quoted cut short; a control byte as \xNN. */
        Refused("LongSlotQuotedCutShort", {sLong, "SUM"},
                "The slot or address \"" + std::string(87, 'x') + "...\" " + NOT_A_SLOT +
                    ": expected " + SLOT_EXPECTED + "."),
        Refused("SlotControlByteEscaped", {"7\x01", "SUM"},
                std::string("The slot or address \"7\\x01\" ") + NOT_A_SLOT + ": expected " +
                    SLOT_EXPECTED + "."),

        Summary("Slot7", {"7", "SUM"}, 7),
        Summary("Slot0", {"0", "SUM"}, 0),
        Summary("SlotMinusZero", {"-0", "SUM"}, 0),
        Summary("SlotOctal", {"010", "SUM"}, 8),
        Summary("SlotHexadecimal", {"0x60c", "SUM"}, 1548),
        Summary("SlotHexadecimalUpperCase", {"0X60C", "SUM"}, 1548),
        Summary("SlotBlanksAndSign", {" \t+12\t ", "SUM"}, 12),
        Summary("SlotLargestPositive", {"32767", "SUM"}, 32767),
        Summary("BusAddressAsLspciShowsIt", {"06:0c.0", "SUM"}, 1548),
        Summary("BusAddressWithDomain", {"0000:06:0c.0", "SUM"}, 1548),
        Summary("BusAddressUpperCaseAndBlanks", {" 06:0C.0\t", "SUM"}, 1548),
        Summary("BusAddressLargest", {"7f:1f.0", "SUM"}, 0x7f1f),

        Summary("KeywordLowerCase", {"7", "sum"}, 7),
        Summary("KeywordMixedCase", {"7", "Sum"}, 7),
        Summary("KeywordOddCase", {"7", "sUm"}, 7),
        Summary("SumIgnoresThirdArgument", {"7", "SUM", "junk"}, 7),
        Summary("SumIgnoresFurtherArguments", {"7", "SUM", "a", "b", "c"}, 7),
        ReadRegister("LowerCaseKeywordWithParameter", {"7", "read_reg", "8"}, 8),
        ReadRegister("ArgumentsAfterParameterIgnored", {"7", "READ_REG", "8", "16", "x"}, 8),

        ReadRegister("OffsetHexadecimal", {"7", "READ_REG", "0x3F4"}, 1012),
        ReadRegister("OffsetHexadecimalLeadingZeros", {"7", "READ_REG", "0X00000010"}, 16),
        ReadRegister("OffsetLargestHexadecimalIsItsPattern", {"7", "READ_REG", "0xFFFFFFFF"}, -1),
        ReadRegister("OffsetLeadingZerosStayDecimal", {"7", "READ_REG", "010"}, 10),
        ReadRegister("OffsetBlanksAround", {"7", "READ_REG", " \t8\t "}, 8),
        ReadRegister("OffsetSmallest", {"7", "READ_REG", "-2147483648"}, -2147483647 - 1),
        ReadRegister("OffsetLargestDecimal", {"7", "READ_REG", "+2147483647"}, 2147483647),
        WordCall("WriteRegisterHexadecimal", {"7", "WRITE_REG", "0x3F4"}, "ZorvanWriteRegister",
                 1012),
        WordCall("WriteMemoryHexadecimal", {"7", "WRITE_MEM", "0x40"}, "ZorvanWriteMemory", 64),
        BadParameter("OffsetWrapsNoMore", "WRITE_REG", "4294968300", OUT_OF_RANGE, OFFSET_EXPECTED),
        BadParameter("OffsetDecimalAbove32Bits", "READ_REG", "2147483648", OUT_OF_RANGE,
                     OFFSET_EXPECTED),
        BadParameter("OffsetBelow32Bits", "READ_MEM", "-2147483649", OUT_OF_RANGE, OFFSET_EXPECTED),
        BadParameter("OffsetHexadecimalAbove32Bits", "WRITE_MEM", "0x100000000", OUT_OF_RANGE,
                     OFFSET_EXPECTED),
        BadParameter("OffsetTrailingLetters", "READ_REG", "12abc", NOT_A_NUMBER, OFFSET_EXPECTED),
        BadParameter("OffsetWithoutDigits", "READ_REG", "abc", NOT_A_NUMBER, OFFSET_EXPECTED),
        BadParameter("OffsetEmpty", "WRITE_REG", "", NOT_A_NUMBER, OFFSET_EXPECTED),
        BadParameter("OffsetSignedHexadecimal", "WRITE_REG", "-0x10", NOT_A_NUMBER,
                     OFFSET_EXPECTED),
        BadParameter("OffsetHexadecimalPrefixAlone", "READ_MEM", "0x", NOT_A_NUMBER,
                     OFFSET_EXPECTED),
        BadParameter("OffsetTwoNumbers", "READ_REG", "4 8", NOT_A_NUMBER, OFFSET_EXPECTED),
        Refused("OffsetNewlineIsNotABlank", {"7", "READ_REG", "8\n"},
                std::string("The parameter \"8\\x0A\" of READ_REG ") + NOT_A_NUMBER +
                    ": expected " + OFFSET_EXPECTED + "."),
        BadParameter("RoutingDoesNotWrap", "IOBANKBYPASS", "300", OUT_OF_RANGE, ROUTING_EXPECTED),
        BadParameter("Routing256", "IOBANKBYPASS", "256", OUT_OF_RANGE, ROUTING_EXPECTED),
        BadParameter("RoutingNegative", "IOBANKBYPASS", "-1", OUT_OF_RANGE, ROUTING_EXPECTED),
        BadParameter("RoutingTrailingLetters", "IOBANKBYPASS", "15abc", NOT_A_NUMBER,
                     ROUTING_EXPECTED),
        BadParameter("ByteCountZero", "DMA_READ", "0", OUT_OF_RANGE, COUNT_EXPECTED),
        BadParameter("ByteCountThree", "DMA_WRITE", "3", OUT_OF_RANGE, COUNT_EXPECTED),
        BadParameter("ByteCountNegative", "DMA_WRITE", "-4", OUT_OF_RANGE, COUNT_EXPECTED),
        BadParameter("ByteCountAbove32Bits", "DMA_WRITE", "4294967296", OUT_OF_RANGE,
                     COUNT_EXPECTED),
        BadParameter("ByteCountWithoutDigits", "DMA_READ", "abc", NOT_A_NUMBER, COUNT_EXPECTED),
        BadParameter("ByteCountTrailingLetters", "DMA_READ", "64k", NOT_A_NUMBER, COUNT_EXPECTED),

        UnknownKeyword("UsageSpellingLoadVolotile", {"7", "LOAD_VOLOTILE", "x.svf"},
                       "\"LOAD_VOLOTILE\""),
        UnknownKeyword("UsageSpellingDamRead", {"7", "DAM_READ", "64"}, "\"DAM_READ\""),
        UnknownKeyword("UsageSpellingDamWrite", {"7", "dam_write", "64"}, "\"dam_write\""),
        UnknownKeyword("KeywordWithExtraLetters", {"7", "SUMMARY"}, "\"SUMMARY\""),
        UnknownKeyword("ShortenedKeyword", {"7", "DMA"}, "\"DMA\""),
        UnknownKeyword("ShortenedKeywordWithBadParameter", {"7", "DMA", "abc"}, "\"DMA\""),
        UnknownKeyword("EmptyKeyword", {"7", ""}, "\"\""),
        UnknownKeyword("KeywordWithTrailingBlank", {"7", "SUM "}, "\"SUM \""),
        UnknownKeyword("KeywordOfHighBytes", {"7", "\xff\xfe\x01"}, "\"\\xFF\\xFE\\x01\""),
    };
    const char *const aszMissing[][2] = {
        {"LOAD_VOLATILE", "the name of an FPGA configuration file"},
        {"LOAD_EEPROM", "the name of an FPGA configuration file"},
        {"READ_REG", OFFSET_EXPECTED},
        {"READ_MEM", OFFSET_EXPECTED},
        {"WRITE_REG", OFFSET_EXPECTED},
        {"WRITE_MEM", OFFSET_EXPECTED},
        {"IOBANKBYPASS", ROUTING_EXPECTED},
        {"DMA_READ", COUNT_EXPECTED},
        {"DMA_WRITE", COUNT_EXPECTED}};
    for (const auto &aszPair : aszMissing)
        aCases.push_back(MissingParameter(aszPair[0], aszPair[1]));
    /* Named by the table's spelling, whatever the case typed. */
    CommandLineCase lowerCase = MissingParameter("DMA_WRITE", COUNT_EXPECTED);
    lowerCase.sName = "MissingParameterLowerCaseKeyword";
    lowerCase.asArgs = {"7", "dma_write"};
    aCases.push_back(lowerCase);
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
    EXPECT_EQ(result.sErr, c.sErr);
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

/* ---- A driver that answers at the edge of its contract ---- */

/* What the recording driver writes into a full text buffer of n bytes,
   cut to its first nLength letters. */
std::string Letters(size_t nLength)
{
    std::string s;
    for (size_t n = 0; n < nLength; ++n)
        s += (char)('A' + n % 26);
    return s;
}

struct EdgeCase
{
    const char *szName;
    std::vector<std::string> asArgs;
    std::vector<std::string> asControls;
    int nExitCode;
    std::string sOut;
    std::string sErr;
};

void PrintTo(const EdgeCase &c, std::ostream *pOut)
{
    *pOut << c.szName;
}

class DriverAtItsEdge : public ProgramTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(DriverAtItsEdge, IsShownWithinItsBuffers)
{
    const EdgeCase &c = GetParam();
    RunResult result = RunRecording(c.asArgs, c.asControls);
    EXPECT_EQ(result.nExitCode, c.nExitCode);
    EXPECT_EQ(result.sOut, c.sOut);
    EXPECT_EQ(result.sErr, c.sErr);
}

const char FULL_TEXTS[] = "ZORVAN_RECORD_FULL_TEXTS=1";
const char ABORTING[] = "Aborting the program...";

std::string Interrupts(int nLast)
{
    std::string s;
    for (int n = 1; n <= nLast; ++n)
        s += "Interrupt received #" + std::to_string(n) + "\r\n";
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DriverAtItsEdge,
    ::testing::Values(
        /* A summary of 512 bytes and an error text of 128 without a NUL:
           each shown to the last byte that leaves room for one. */
        EdgeCase{"SummaryFillingItsBuffer",
                 {"7", "SUM"},
                 {FULL_TEXTS},
                 0,
                 "Board Summary: " + Letters(511) + ".\n" + ClosingLine(0),
                 ""},
        EdgeCase{"ErrorTextFillingItsBuffer",
                 {"7", "SUM"},
                 {FULL_TEXTS, "ZORVAN_RECORD_FAIL=ZorvanGetBoardSummary:-5"},
                 251,
                 "",
                 Box(Letters(127)) + Box(ABORTING)},
        EdgeCase{"ErrorTextFillingItsBufferInTheInterruptBox",
                 {"7", "INTERRUPT"},
                 {FULL_TEXTS, "ZORVAN_RECORD_FAIL=ZorvanWaitOnEvent:-13"},
                 6,
                 ClosingLine(0),
                 Box("INTERRUPT counted 0 of 10 events: ZorvanWaitOnEvent gave status -13 (" +
                     Letters(127) + ").")},
        EdgeCase{
            "ErrorTextFillingItsBufferInTheLoadBox",
            {"7", "LOAD_VOLATILE", "x.svf"},
            {FULL_TEXTS, "ZORVAN_RECORD_PERCENT=101", "ZORVAN_RECORD_FAIL=ZorvanLoadStatus:-5"},
            4,
            "FPGA Loading in progress, 101 Percent Complete\r\n",
            Box("The FPGA configuration load did not complete: the driver reported progress "
                "outside 0 to 100 at 101 percent; the last progress query gave status -5 (" +
                Letters(127) + ").") +
                Box(ABORTING)},
        /* The largest board type: named whole, and not mistaken for one
           that the operation takes. */
        EdgeCase{"BoardType32767RefusedByDma",
                 {"7", "DMA_READ", "64"},
                 {"ZORVAN_RECORD_BOARD_TYPE=32767"},
                 3,
                 "",
                 Box("DMA_READ is not supported by this board (board type 32767); it needs board "
                     "type 3 or 4.")},
        EdgeCase{"BoardType32767RefusedByRouting",
                 {"7", "IOBANKBYPASS", "5"},
                 {"ZORVAN_RECORD_BOARD_TYPE=32767"},
                 3,
                 "",
                 Box("IOBANKBYPASS is not supported by this board (board type 32767); it needs "
                     "board type 1 or 2.")},
        EdgeCase{"BoardType32767WaitsForRaisedEvents",
                 {"7", "INTERRUPT"},
                 {"ZORVAN_RECORD_BOARD_TYPE=32767"},
                 0,
                 Interrupts(100) + ClosingLine(0),
                 ""}),
    [](const ::testing::TestParamInfo<EdgeCase> &info) { return std::string(info.param.szName); });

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
