/*
 * CompareTest.cpp - the comparison of a board's trace with the simulated
 * board's: what a call is compared by (function and inputs, handles left
 * out, the tracing library's suffix, comments and callbacks dropped), and
 * where the report says the two part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseTable.h"
#include "TraceCompare.h"

namespace
{

/* A line of either library and the call it is compared by. */
struct LineRow : NamedRow
{
    const char *szLine;
    const char *szCall;
    const char *szStatus;
};

class LineTest : public ::testing::Test
{
};
using LineRows = RowsOf<LineTest, LineRow>;

TEST_P(LineRows, IsComparedByFunctionAndInputs)
{
    TracedCall call = CallOfLine(GetParam().szLine);
    EXPECT_EQ(GetParam().szCall, call.sCall);
    EXPECT_EQ(GetParam().szStatus, call.sStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineRows,
    ::testing::Values(
        LineRow{"SimulatedLine",
                "ZorvanReadRegister(nHandle=1, nOffset=1012, nSize=4) -> *pdwData=4, nStatus=0",
                "ZorvanReadRegister(nHandle=H, nOffset=1012, nSize=4)", "nStatus=0"},
        LineRow{"TracedLineLosesItsSuffix",
                "ZorvanReadRegister(nHandle=-2, nOffset=1012, nSize=4) -> *pdwData=253, nStatus=0 "
                "[at 0.000378 s, 3 us]",
                "ZorvanReadRegister(nHandle=H, nOffset=1012, nSize=4)", "nStatus=0"},
        LineRow{"AnsweredByTheTracingLibrary",
                "ZorvanGetBoardSummary(nHandle=1, szSummary=<buffer>, nSize=512) -> nStatus=-32100 "
                "[at 0.1 s, answered by the tracing library]",
                "ZorvanGetBoardSummary(nHandle=H, szSummary=<buffer>, nSize=512)",
                "nStatus=-32100"},
        LineRow{"HandleOutValueIsNoInput", "ZorvanInitialize(nSlot=7) -> *pnHandle=-2, nStatus=0",
                "ZorvanInitialize(nSlot=7)", "nStatus=0"},
        LineRow{"QuotedNameWithCommasParenthesesAndArrow",
                "ZorvanLoad(nHandle=3, nTarget=0, szFileName=\"a, nHandle=9) -> \\\"x\\\".svf\", "
                "nMode=1) -> nStatus=-9",
                "ZorvanLoad(nHandle=H, nTarget=0, szFileName=\"a, nHandle=9) -> \\\"x\\\".svf\", "
                "nMode=1)",
                "nStatus=-9"},
        LineRow{"SummaryTextIsAnOutValue",
                "ZorvanGetBoardSummary(nHandle=1, szSummary=<buffer>, nSize=512) -> "
                "szSummary=\"Simulated QT720, nStatus=5\", nStatus=0",
                "ZorvanGetBoardSummary(nHandle=H, szSummary=<buffer>, nSize=512)", "nStatus=0"},
        LineRow{"NoStatusPointer", "ZorvanLoadStatus(nHandle=1, pnPercent=NULL) -> pnStatus=NULL",
                "ZorvanLoadStatus(nHandle=H, pnPercent=NULL)", "pnStatus=NULL"},
        LineRow{"NotACallIsComparedWhole", "garbage (not a call", "garbage (not a call", ""}),
    RowName<LineRow>);

TEST(TraceCompare, LeavesOutCommentsCallbacksAndEmptyLines)
{
    std::vector<TracedCall> vCalls = ReadTracedCalls(
        "# ZORVAN tracing library: calls go to \"/opt/maker/lib/libZORVAN.so\"\n"
        "ZorvanInitialize(nSlot=7) -> *pnHandle=-2, nStatus=0 [at 0.1 s, 3 us]\r\n"
        "\n"
        "Callback(nArg1=-2, nArg2=1, nArg3=111) -> thread=16466 [at 0.2 s]\n"
        "ZorvanWaitOnEvent(nHandle=-2, nEvent=1, nTimeout=1000) -> nStatus=0 [at 0.3 s, 9 us]\n");
    ASSERT_EQ(2u, vCalls.size());
    EXPECT_EQ("ZorvanInitialize(nSlot=7)", vCalls[0].sCall);
    EXPECT_EQ(2, vCalls[0].nLine);
    EXPECT_EQ("ZorvanWaitOnEvent(nHandle=H, nEvent=1, nTimeout=1000)", vCalls[1].sCall);
    EXPECT_EQ(5, vCalls[1].nLine);
}

/* The same command line traced on two libraries. */
const char BOARD[] = "# ZORVAN tracing library: calls go to \"/opt/maker/lib/libZORVAN.so\"\n"
                     "ZorvanInitialize(nSlot=7) -> *pnHandle=-2, nStatus=0 [at 0.1 s, 3 us]\n"
                     "ZorvanLoad(nHandle=-2, nTarget=0, szFileName=\"t.svf\", nMode=1) -> "
                     "nStatus=0 [at 0.2 s, 9 us]\n"
                     "ZorvanLoadStatus(nHandle=-2) -> *pnPercent=100, nStatus=0 [at 0.3 s, 2 us]\n";
const char SIMULATED[] =
    "ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0\n"
    "ZorvanLoad(nHandle=1, nTarget=0, szFileName=\"t.svf\", nMode=1) -> nStatus=0\n"
    "ZorvanLoadStatus(nHandle=1) -> *pnPercent=0, nStatus=0\n"
    "ZorvanLoadStatus(nHandle=1) -> *pnPercent=0, nStatus=0\n"
    "ZorvanLoadStatus(nHandle=1) -> *pnPercent=33, nStatus=0\n";

TEST(TraceCompare, ReportsWhereTheTwoPart)
{
    std::vector<TracedCall> vBoard = ReadTracedCalls(BOARD);
    std::vector<TracedCall> vSimulated = ReadTracedCalls(SIMULATED);
    EXPECT_EQ(3u, SameCalls(vBoard, vSimulated));
    std::string sReport = CompareReport("board.txt", vBoard, "simulated.txt", vSimulated);
    EXPECT_NE(std::string::npos, sReport.find("board:            board.txt, 3 calls\n"));
    EXPECT_NE(std::string::npos, sReport.find("simulated board:  simulated.txt, 5 calls\n"));
    EXPECT_NE(std::string::npos,
              sReport.find(
                  "The two part at call 4:\n"
                  "     3  board:      ZorvanLoadStatus(nHandle=H) -> *pnPercent=100, nStatus=0\n"
                  "        simulated:  ZorvanLoadStatus(nHandle=H) -> *pnPercent=0, nStatus=0\n"
                  "     4  board:      (no more calls)\n"
                  "        simulated:  ZorvanLoadStatus(nHandle=H) -> *pnPercent=0, nStatus=0\n"
                  "     5  simulated:  ZorvanLoadStatus(nHandle=H) -> *pnPercent=33, nStatus=0\n"))
        << sReport;
    EXPECT_EQ(std::string::npos, sReport.find("The same")) << sReport;
}

TEST(TraceCompare, SameCallsWithOtherHandlesAndOutValuesAreTheSame)
{
    std::vector<TracedCall> vBoard = ReadTracedCalls(BOARD);
    std::vector<TracedCall> vSimulated = ReadTracedCalls(SIMULATED);
    vSimulated.resize(3);
    EXPECT_EQ(3u, SameCalls(vBoard, vSimulated));
    std::string sReport = CompareReport("b", vBoard, "s", vSimulated);
    EXPECT_NE(std::string::npos, sReport.find("The same 3 calls in the same order.\n")) << sReport;
}

TEST(TraceCompare, AnInputThatDiffersPartsTheTwoAndAStatusThatDiffersIsShown)
{
    std::vector<TracedCall> vBoard =
        ReadTracedCalls("ZorvanInitialize(nSlot=7) -> *pnHandle=0, nStatus=0\n"
                        "ZorvanReadRegister(nHandle=0, nOffset=1012, nSize=4) -> nStatus=-1003\n"
                        "ZorvanGetErrorString(nError=-1003, szError=<buffer>, nSize=128) -> "
                        "szError=\"bad\", nStatus=0\n");
    std::vector<TracedCall> vSimulated = ReadTracedCalls(
        "ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0\n"
        "ZorvanReadRegister(nHandle=1, nOffset=1012, nSize=4) -> *pdwData=0, nStatus=0\n");
    EXPECT_EQ(2u, SameCalls(vBoard, vSimulated));
    std::string sReport = CompareReport("b", vBoard, "s", vSimulated);
    EXPECT_NE(std::string::npos,
              sReport.find("     2  ZorvanReadRegister(nHandle=H, nOffset=1012, nSize=4)   status: "
                           "board nStatus=-1003, simulated nStatus=0\n"))
        << sReport;
    EXPECT_NE(
        std::string::npos,
        sReport.find("     3  board:      ZorvanGetErrorString(nError=-1003, szError=<buffer>, "
                     "nSize=128) -> szError=\"bad\", nStatus=0\n"
                     "        simulated:  (no more calls)\n"))
        << sReport;

    vSimulated[1] = CallOfLine("ZorvanReadRegister(nHandle=1, nOffset=1016, nSize=4) -> nStatus=0");
    EXPECT_EQ(1u, SameCalls(vBoard, vSimulated));
}

TEST(TraceCompare, ControlBytesOfATraceReachTheReportEscaped)
{
    std::vector<TracedCall> vBoard =
        ReadTracedCalls("Zorvan\x1b]0;title\x07Initialize(nSlot=7) -> nStatus=0\n");
    std::string sReport = CompareReport("b\x1b[2J", vBoard, "s", {});
    EXPECT_EQ(std::string::npos, sReport.find('\x1b')) << sReport;
    EXPECT_EQ(std::string::npos, sReport.find('\x07')) << sReport;
    EXPECT_NE(std::string::npos, sReport.find("board:            b\\x1B[2J, 1 call\n")) << sReport;
    EXPECT_NE(std::string::npos, sReport.find("Zorvan\\x1B]0;title\\x07Initialize(nSlot=7)"))
        << sReport;
}

TEST(TraceCompare, ALongCommonRunShowsItsStartAndItsEnd)
{
    std::string sBoard, sSimulated;
    for (int n = 0; n < 40; ++n)
    {
        std::string sLine = "ZorvanWaitOnEvent(nHandle=1, nEvent=1, nTimeout=" + std::to_string(n) +
                            ") -> nStatus=0\n";
        sBoard += sLine;
        sSimulated += sLine;
    }
    for (int n = 0; n < 9; ++n)
        sBoard += "ZorvanDiscardEvents(nHandle=1, nEvent=1) -> nStatus=0\n";
    std::string sReport =
        CompareReport("b", ReadTracedCalls(sBoard), "s", ReadTracedCalls(sSimulated));
    EXPECT_NE(std::string::npos,
              sReport.find("nTimeout=2)\n        ... calls 4 to 35 the same\n"
                           "    36  ZorvanWaitOnEvent(nHandle=H, nEvent=1, nTimeout=35)\n"))
        << sReport;
    EXPECT_EQ(std::string::npos, sReport.find("nTimeout=3)")) << sReport;
    EXPECT_NE(std::string::npos, sReport.find("nTimeout=39)\nThe two part at call 41:\n"))
        << sReport;
    EXPECT_NE(std::string::npos, sReport.find("        ... 4 calls more on the board\n"))
        << sReport;
}

} // namespace
