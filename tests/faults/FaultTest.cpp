/*
 * FaultTest.cpp - every driver call of every operation, failed in turn,
 * and of the rate tool's sweep of one size, one repetition, both ways.
 *
 * For each operation a table lists the calls that its full run makes, in
 * order, and whether the program hands each call's status to CheckStatus.
 * One test per (operation, call k, status) runs the program against the
 * simulated board with ZORVAN_SIM_FAIL=*:k:status and compares what it
 * did with what the table says it must do:
 *  - a checked call: the driver's text and "Aborting the program..." in
 *    two boxes, the status as exit code, no closing line, and no call
 *    after it but the error-text query;
 *  - an unchecked call: the run goes on, and the closing line shows the
 *    status of the run's last call.
 * The few places where a failed unchecked call changes what follows (no
 * interrupt pulse or event, no load percentage) are written out per
 * operation below. The file makes three programs, each of the rows of
 * some operations (FAULT_PROGRAM), so that no row waits on a real clock
 * for what it does not test: the interrupt rows' board answers a wait
 * that no event can reach at once, and the load rows run the program in
 * process with a pause that returns at once.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaseFile.h"
#include "Harness.h"
#include "InProcess.h"
#include "ProgramTest.h"

namespace
{

struct Call
{
    std::string sName;
    bool bChecked;
};

/* What one run must show. */
struct Outcome
{
    int nExitCode = 0;
    std::vector<std::string> asCalls; /* driver calls, by name, in order */
    std::string sOut;                 /* standard output, exactly (MaskedTimes for the rate tool) */
    std::string sErr;                 /* the boxes, exactly */
    std::string sErrBoxStart;         /* or, when set, the start of the one box */
};

Outcome Aborted(std::vector<std::string> asCalls, const std::string &sText, short nStatus,
                const std::string &sOut = "")
{
    Outcome outcome;
    asCalls.push_back("ZorvanGetErrorString");
    outcome.asCalls = asCalls;
    outcome.nExitCode = ExitCodeOf(nStatus);
    outcome.sOut = sOut;
    outcome.sErr = Box(sText) + Box("Aborting the program...");
    return outcome;
}

Outcome Closed(std::vector<std::string> asCalls, short nLastStatus, const std::string &sOut = "")
{
    Outcome outcome;
    outcome.asCalls = asCalls;
    outcome.nExitCode = nLastStatus == 0 ? 0 : ExitCodeOf(nLastStatus);
    outcome.sOut = sOut + ClosingLine(nLastStatus);
    return outcome;
}

std::vector<std::string> Names(const std::vector<Call> &aCalls, size_t nCount)
{
    std::vector<std::string> asNames;
    for (size_t n = 0; n < nCount && n < aCalls.size(); ++n)
        asNames.push_back(aCalls[n].sName);
    return asNames;
}

/* A sequence without loops. Call k (1-based) fails with nStatus: a
   checked call ends the run there, an unchecked one lets it go on. sOkOut
   is what a run whose calls all passed their checks prints before the
   closing line. */
Outcome Linear(const std::vector<Call> &aCalls, size_t k, short nStatus,
               const std::string &sOkOut = "")
{
    if (aCalls[k - 1].bChecked)
        return Aborted(Names(aCalls, k), InjectedText(aCalls[k - 1].sName, nStatus), nStatus);
    short nLast = k == aCalls.size() ? nStatus : 0;
    return Closed(Names(aCalls, aCalls.size()), nLast, sOkOut);
}

/* ---- The operations' call tables ---- */

const std::vector<Call> g_aWordRead = {{"ZorvanInitialize", true}, {"ZorvanReadRegister", false}};
const std::vector<Call> g_aMemRead = {{"ZorvanInitialize", true}, {"ZorvanReadMemory", false}};
const std::vector<Call> g_aWordWrite = {{"ZorvanInitialize", true}, {"ZorvanWriteRegister", false}};
const std::vector<Call> g_aMemWrite = {{"ZorvanInitialize", true}, {"ZorvanWriteMemory", false}};
const std::vector<Call> g_aSummary = {{"ZorvanInitialize", true}, {"ZorvanGetBoardSummary", true}};
const std::vector<Call> g_aBypass = {{"ZorvanInitialize", true},
                                     {"ZorvanGetBoardType", true},
                                     {"ZorvanSetExpansionBoardBypass", false}};
/* A sequence of the end-to-end cases' call-sequences.txt, every call of
   it checked. */
std::vector<Call> AllChecked(const std::string &sSequence)
{
    static const CallSequences sequences =
        ReadCallSequences(std::string(g_szCasesDir) + "/" + CALL_SEQUENCES_FILE);
    std::vector<Call> aCalls;
    for (const std::string &sName : SequenceCallNames(sequences, sSequence))
        aCalls.push_back({sName, true});
    return aCalls;
}
const std::vector<Call> g_aDmaRead = AllChecked("DmaRead");
const std::vector<Call> g_aDmaWrite = AllChecked("DmaWrite");
/* ZorvanDmaRate's sweep of one size, one repetition, both directions. */
const std::vector<Call> g_aRate = AllChecked("RateOneSize");
/* With the load script 10,100: the first query answers 10, the next 100. */
const std::vector<Call> g_aLoad = {{"ZorvanInitialize", true},
                                   {"ZorvanLoad", true},
                                   {"ZorvanLoadStatus", false},
                                   {"ZorvanLoadStatus", false}};

/* Board type 3: the event is enabled, then ten passes of a 0-then-1 pulse
   and a wait, then the event is disabled. */
const int INTERRUPT_PASSES = 10;
std::vector<Call> InterruptCalls()
{
    std::vector<Call> aCalls = {
        {"ZorvanInitialize", true}, {"ZorvanGetBoardType", true}, {"ZorvanSetEvent", false}};
    for (int n = 0; n < INTERRUPT_PASSES; ++n)
    {
        aCalls.push_back({"ZorvanWrite", false});
        aCalls.push_back({"ZorvanWrite", false});
        aCalls.push_back({"ZorvanWaitOnEvent", false});
    }
    aCalls.push_back({"ZorvanSetEvent", false});
    return aCalls;
}
const std::vector<Call> g_aInterrupt = InterruptCalls();

std::string Progress(int nPercent)
{
    return "FPGA Loading in progress, " + std::to_string(nPercent) + " Percent Complete\r\n";
}

/* ---- Expected outcomes, per operation ---- */

Outcome ExpectLoad(size_t k, short nStatus)
{
    if (k <= 2)
        return Linear(g_aLoad, k, nStatus);
    /* A failed query writes no percentage and does not use up a script
       entry: the loop shows what the percentage still holds (0 before
       the first answer, 10 after it) only if that is not 100, and goes on
       until the board answers 100. */
    std::vector<std::string> asCalls = Names(g_aLoad, g_aLoad.size());
    asCalls.push_back("ZorvanLoadStatus");
    return Closed(asCalls, 0, Progress(10) + Progress(100));
}

Outcome ExpectInterrupt(size_t k, short nStatus)
{
    const size_t nLast = g_aInterrupt.size();
    if (k <= 2)
        return Linear(g_aInterrupt, k, nStatus);
    if (k == nLast)
        return Closed(Names(g_aInterrupt, nLast), nStatus, InterruptLines(INTERRUPT_PASSES));

    /* The pass that the failed call belongs to. Enabling the event (k = 3)
       failed: pass 1 raises nothing. A lost write of 0 in pass 1 costs
       nothing (the register still holds 0); in a later pass, and a lost
       write of 1 in any, leaves no 0-then-1 edge and so no event. */
    size_t nFailedPass = 1;
    if (k > 3)
    {
        nFailedPass = (k - 4) / 3 + 1;
        bool bFirstWrite = (k - 4) % 3 == 0;
        if (bFirstWrite && nFailedPass == 1)
            return Closed(Names(g_aInterrupt, nLast), 0, InterruptLines(INTERRUPT_PASSES));
    }

    /* That pass's wait fails (the injected status, or a time-out with no
       event): the loop ends there, the event is still disabled, and the
       closing line shows the disabling call's status. Fewer than ten
       events came: one box names the count and the call that failed
       first, with the driver's text for its status, and the exit code is
       6. */
    std::vector<std::string> asCalls = Names(g_aInterrupt, 3 + 3 * nFailedPass);
    asCalls.push_back("ZorvanSetEvent");
    asCalls.push_back("ZorvanGetErrorString");
    Outcome outcome = Closed(asCalls, 0, InterruptLines((int)nFailedPass - 1));
    outcome.nExitCode = 6;
    std::string sStart = "INTERRUPT counted " + std::to_string(nFailedPass - 1) + " of " +
                         std::to_string(INTERRUPT_PASSES) +
                         " events: " + g_aInterrupt[k - 1].sName + " gave status " +
                         std::to_string(nStatus) + " (";
    if (g_aInterrupt[k - 1].sName == "ZorvanWaitOnEvent")
    {
        /* The wait's is the run's last failure: the driver still has its
           detailed text. */
        outcome.sErr = Box(sStart + InjectedText("ZorvanWaitOnEvent", nStatus) + ").");
    }
    else
    {
        /* A time-out came after it: the driver gives the status's generic
           text, which is its own to word. */
        outcome.sErrBoxStart = "[Zorvan example program]\n" + sStart;
    }
    return outcome;
}

/* What the rate tool has printed before its call k: the summary after
   the summary's call, the table's header once the board's type passed,
   the read line once the read's run is done; its figures masked. */
const char RATE_SUMMARY[] = "Board Summary: Simulated QT720 (type 3) in slot 7, serial ZQ720-0007, "
                            "1024 MiB memory, no FPGA configuration, EEPROM empty, I/O bank "
                            "bypass 0x00.\n";
const char RATE_HEADER[] =
    "     bytes  direction  MB/s median          min          max     median us\n";
const size_t RATE_START_CALLS = 3;
const size_t RATE_READ_CALLS = 10;

std::string RateOutputBefore(size_t k)
{
    std::string sOut;
    if (k > 2)
        sOut += RATE_SUMMARY;
    if (k > RATE_START_CALLS)
        sOut += RATE_HEADER;
    if (k > RATE_START_CALLS + RATE_READ_CALLS)
        sOut += "        64  read # # # #\n";
    return sOut;
}

Outcome ExpectRate(size_t k, short nStatus)
{
    return Aborted(Names(g_aRate, k), InjectedText(g_aRate[k - 1].sName, nStatus), nStatus,
                   RateOutputBefore(k));
}

/* The program that runs an operation's rows, and how. */
enum FAULT_PROGRAM
{
    /* ZorvanFaultTests: the program as a child process. */
    PROGRAM_CHILD,
    /* ZorvanFaultInterruptTests: the same, the board's event thread
       running against the counting loop; labelled interrupt, for the
       ThreadSanitizer run. */
    PROGRAM_EVENT_THREAD,
    /* ZorvanFaultInProcessTests: the program in process against the board
       linked in, its one-second polls of a load not waited out. */
    PROGRAM_IN_PROCESS
};

/* This one (CMake names it). */
const FAULT_PROGRAM THIS_PROGRAM = ZORVAN_FAULTS_PROGRAM;

struct Operation
{
    const char *szName;
    std::vector<std::string> asArgs;
    std::vector<std::string> asControls;
    const std::vector<Call> *paCalls;
    /* NULL: the sequence has no loop and no call whose failure changes
       what follows (Linear). */
    Outcome (*pfnExpect)(size_t k, short nStatus);
    FAULT_PROGRAM program = PROGRAM_CHILD;
    /* The program run, and the end of its output in a run without a
       failure. */
    const char *szProgram = "ZorvanExampleC";
    std::string sUnfailedEnd = "FPGA Done (Status=0)\r\n";
    /* Its output holds measured times: compared masked (MaskedTimes). */
    bool bTimed = false;
};

Outcome Expect(const Operation &operation, size_t k, short nStatus)
{
    return operation.pfnExpect ? operation.pfnExpect(k, nStatus)
                               : Linear(*operation.paCalls, k, nStatus);
}

/* A wait that no event can reach (the pulse was lost) ends at once with
   the time-out it would give after its 1000 ms. */
const std::vector<std::string> FAST_EVENTS = {"ZORVAN_SIM_EVENT_DELIVERY=wait",
                                              "ZORVAN_SIM_PULSE_DELAY_MS=1",
                                              "ZORVAN_SIM_WAIT_TIMEOUT=at-once"};

/* The sample file's path is known only at run time: "@sample" stands for
   it. */
const std::vector<Operation> &Operations()
{
    static const std::vector<Operation> aOperations = {
        {"LOAD_VOLATILE",
         {"7", "LOAD_VOLATILE", "@sample"},
         {"ZORVAN_SIM_LOAD_SCRIPT=10,100"},
         &g_aLoad,
         ExpectLoad,
         PROGRAM_IN_PROCESS},
        {"LOAD_EEPROM",
         {"7", "LOAD_EEPROM", "@sample"},
         {"ZORVAN_SIM_LOAD_SCRIPT=10,100"},
         &g_aLoad,
         ExpectLoad,
         PROGRAM_IN_PROCESS},
        {"READ_REG", {"7", "READ_REG", "16"}, {}, &g_aWordRead, NULL},
        {"READ_MEM", {"7", "READ_MEM", "16"}, {}, &g_aMemRead, NULL},
        {"WRITE_REG", {"7", "WRITE_REG", "16"}, {}, &g_aWordWrite, NULL},
        {"WRITE_MEM", {"7", "WRITE_MEM", "16"}, {}, &g_aMemWrite, NULL},
        {"IOBANKBYPASS", {"1", "IOBANKBYPASS", "5"}, {}, &g_aBypass, NULL},
        {"INTERRUPT",
         {"7", "INTERRUPT"},
         FAST_EVENTS,
         &g_aInterrupt,
         ExpectInterrupt,
         PROGRAM_EVENT_THREAD},
        {"DMA_READ", {"7", "DMA_READ", "64"}, {}, &g_aDmaRead, NULL},
        {"DMA_WRITE", {"7", "DMA_WRITE", "64"}, {}, &g_aDmaWrite, NULL},
        {"SUM", {"7", "SUM"}, {}, &g_aSummary, NULL},
        {"ZorvanDmaRate",
         {"7", "--min", "64", "--max", "64", "--repetitions", "1"},
         {},
         &g_aRate,
         ExpectRate,
         PROGRAM_CHILD,
         "ZorvanDmaRate",
         "        64  write # # # #\n",
         true},
    };
    return aOperations;
}

const Operation &FindOperation(const std::string &sName)
{
    for (const Operation &operation : Operations())
        if (sName == operation.szName)
            return operation;
    throw std::runtime_error("no operation " + sName);
}

/* The operations whose cases this program runs. */
std::vector<Operation> OperationsOfThisProgram()
{
    std::vector<Operation> aOperations;
    for (const Operation &operation : Operations())
        if (operation.program == THIS_PROGRAM)
            aOperations.push_back(operation);
    return aOperations;
}

/* ---- The cases ---- */

struct FaultCase
{
    std::string sOperation;
    size_t k;
    short nStatus;
};

/* Shown when a case fails. */
void PrintTo(const FaultCase &fault, std::ostream *pStream)
{
    *pStream << fault.sOperation << ", call " << fault.k << " fails with status " << fault.nStatus;
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase> &info)
{
    std::string sStatus = info.param.nStatus < 0 ? "minus" + std::to_string(-info.param.nStatus)
                                                 : std::to_string(info.param.nStatus);
    return info.param.sOperation + "_call" + std::to_string(info.param.k) + "_status" + sStatus;
}

std::vector<FaultCase> AllCases()
{
    const short anStatuses[] = {-1, 1, -32768, 32767};
    std::vector<FaultCase> aCases;
    for (const Operation &operation : OperationsOfThisProgram())
        for (size_t k = 1; k <= operation.paCalls->size(); ++k)
            for (short nStatus : anStatuses)
                aCases.push_back({operation.szName, k, nStatus});
    return aCases;
}

class FaultTest : public ProgramTest, public ::testing::WithParamInterface<FaultCase>
{
  protected:
    RunResult Run(const Operation &operation, const std::vector<std::string> &asExtraControls)
    {
        std::vector<std::string> asArgs = operation.asArgs;
        for (std::string &sArg : asArgs)
            if (sArg == "@sample")
                sArg = Sample("ZORVANExample-Tutorial.svf");
        std::vector<std::string> asControls = operation.asControls;
        asControls.insert(asControls.end(), asExtraControls.begin(), asExtraControls.end());
        if constexpr (THIS_PROGRAM == PROGRAM_IN_PROCESS)
        {
            asControls.push_back("ZORVAN_SIM_TRACE=" + TraceFile());
            return RunInProcess(asArgs, asControls);
        }
        else
        {
            RunOptions options;
            options.sProgram = ProgramPath(operation.szProgram);
            RunResult result = RunSim(asArgs, asControls, options);
            if (operation.bTimed)
                result.sOut = MaskedTimes(result.sOut);
            return result;
        }
    }
};

void ExpectOutcome(const RunResult &result, const std::vector<std::string> &asTrace,
                   const Outcome &expected)
{
    EXPECT_EQ(result.nExitCode, expected.nExitCode);
    EXPECT_EQ(CallNames(asTrace), expected.asCalls);
    EXPECT_EQ(result.sOut, expected.sOut);
    if (!expected.sErrBoxStart.empty())
    {
        /* One box, beginning so. */
        EXPECT_EQ(result.sErr.rfind(expected.sErrBoxStart, 0), 0u) << result.sErr;
        EXPECT_EQ(result.sErr.find("[Zorvan", 1), std::string::npos) << result.sErr;
    }
    else
        EXPECT_EQ(result.sErr, expected.sErr);
}

TEST_P(FaultTest, EndsAsDocumented)
{
    const FaultCase &fault = GetParam();
    const Operation &operation = FindOperation(fault.sOperation);
    RunResult result = Run(operation, {"ZORVAN_SIM_FAIL=*:" + std::to_string(fault.k) + ":" +
                                       std::to_string(fault.nStatus)});
    std::vector<std::string> asTrace = Trace();

    ExpectOutcome(result, asTrace, Expect(operation, fault.k, fault.nStatus));

    /* The failed call itself reports the injected status. */
    ASSERT_GE(asTrace.size(), fault.k);
    EXPECT_EQ(CallArg(asTrace[fault.k - 1], "nStatus"), std::to_string(fault.nStatus))
        << asTrace[fault.k - 1];
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultTest, ::testing::ValuesIn(AllCases()), CaseName);

/* The tables themselves: a run without a failure makes exactly the calls
   that its table lists, all of them passing. */
class FaultTableTest : public FaultTest
{
};

TEST_P(FaultTableTest, MatchesAnUnfailedRun)
{
    const Operation &operation = FindOperation(GetParam().sOperation);
    RunResult result = Run(operation, {});
    std::vector<std::string> asTrace = Trace();
    EXPECT_EQ(CallNames(asTrace), Names(*operation.paCalls, operation.paCalls->size()));
    for (const std::string &sLine : asTrace)
        EXPECT_EQ(CallArg(sLine, "nStatus"), "0") << sLine;
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sErr, "");
    const std::string &sEnd = operation.sUnfailedEnd;
    ASSERT_GE(result.sOut.size(), sEnd.size());
    EXPECT_EQ(result.sOut.substr(result.sOut.size() - sEnd.size()), sEnd);
}

std::vector<FaultCase> OneCasePerOperation()
{
    std::vector<FaultCase> aCases;
    for (const Operation &operation : OperationsOfThisProgram())
        aCases.push_back({operation.szName, 0, 0});
    return aCases;
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, FaultTableTest, ::testing::ValuesIn(OneCasePerOperation()),
                         [](const ::testing::TestParamInfo<FaultCase> &info)
                         { return info.param.sOperation; });

} // namespace
