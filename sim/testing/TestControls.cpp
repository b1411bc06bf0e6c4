/*
 * TestControls.cpp - the controls that exist for the tests: reading them
 * from the environment, and the hooks through which the exported
 * functions apply them.
 */
#include "TestControls.h"

#include <string.h>

#include "Settings.h"
#include "SimModel.h"
#include "Trace.h"

namespace zsim
{

/* Never destroyed, as the state is not: late callers at exit still count
   their calls. */
static TestControls &Controls()
{
    static TestControls *pControls = new TestControls;
    // The static's initialisation guards only the creation. The fields have no lock of their own
    // and rely on st.mtx, which the callers hold.
    return *pControls;
}

// Each entry is judged alone: a malformed one gives a warning and is dropped, the others still
// count. Rules keep the order of the list, which InjectedFailure relies on. For example "*:3:-9"
// becomes {FN_ANY, 3, -9}: the third counted call fails with -9.
static void ReadFailures(TestControls &test)
{
    const char *szValue = GetControl("ZORVAN_SIM_FAIL");
    if (!szValue)
        return;
    for (const std::string &sEntry : Split(szValue, ','))
    {
        std::vector<std::string> vParts = Split(sEntry, ':');
        FailRule rule = {FN_ANY, 0, 0};
        bool bGood = vParts.size() == 3;
        if (bGood && vParts[0] != "*")
        {
            // -2 is neither an index nor FN_ANY, so a name found nowhere in the table stays
            // negative and the entry is refused below.
            rule.nFunction = -2;
            for (int n = 0; n < FN_COUNT; n++)
                if (vParts[0] == g_aszFunctions[n])
                    rule.nFunction = n;
            bGood = rule.nFunction >= 0;
        }
        int64_t nValue;
        if (bGood && vParts[1] != "*")
        {
            // The range starts at 1 because 0 in qwCall means every call. A "*" skips this step
            // and leaves that 0 in place.
            bGood = ParseInteger(vParts[1].c_str(), 1, INT64_C(1) << 62, &nValue) == NUMBER_OK;
            rule.qwCall = (uint64_t)nValue;
        }
        if (bGood)
        {
            bGood = ParseInteger(vParts[2].c_str(), -32768, 32767, &nValue) == NUMBER_OK;
            rule.nStatus = (short)nValue;
        }
        if (bGood)
            test.vFail.push_back(rule);
        else
            WarnControl("ignoring ZORVAN_SIM_FAIL entry \"%s\": expected FUNCTION:N:STATUS with a "
                        "driver function name or *, a call number from 1 or *, and a 16-bit status",
                        sEntry.c_str());
    }
}

/* One malformed entry drops the whole script, since the entries count
   queries. */
static void ReadLoadScript(TestControls &test)
{
    const char *szValue = GetControl("ZORVAN_SIM_LOAD_SCRIPT");
    if (!szValue)
        return;
    std::vector<ScriptEntry> vScript;
    for (const std::string &sEntry : Split(szValue, ','))
    {
        // Without a slash nSlash is npos, so substr takes the whole entry as the percentage and
        // the status stays 0. "50/-9" gives 50 and -9.
        size_t nSlash = sEntry.find('/');
        int64_t nPercent, nStatus = 0;
        if (ParseInteger(sEntry.substr(0, nSlash).c_str(), -32768, 32767, &nPercent) != NUMBER_OK ||
            (nSlash != std::string::npos &&
             ParseInteger(sEntry.substr(nSlash + 1).c_str(), -32768, 32767, &nStatus) != NUMBER_OK))
        {
            WarnControl("ignoring ZORVAN_SIM_LOAD_SCRIPT=\"%s\": entry \"%s\" is not PERCENT or "
                        "PERCENT/STATUS",
                        szValue, sEntry.c_str());
            return;
        }
        vScript.push_back({(short)nPercent, (short)nStatus});
    }
    // Assigned only once every entry has parsed. After the early return above the script stays
    // empty, and ScriptedLoadQuery then leaves queries to the timed load.
    test.vLoadScript = vScript;
}

static void ReadShortControl(const char *szName, bool *pbSet, short *pnValue)
{
    const char *szValue = GetControl(szName);
    int64_t nValue;
    if (!szValue)
        return;
    // The range joins the signed and unsigned 16-bit values, so a value may be written either way:
    // 65535 and -1 both end as the short -1.
    if (ParseInteger(szValue, -32768, 65535, &nValue) == NUMBER_OK)
    {
        *pbSet = true;
        *pnValue = (short)(uint16_t)nValue;
    }
    else
        WarnControl("ignoring %s=\"%s\": not a 16-bit value", szName, szValue);
}

static void ReadWaitTimeout(TestControls &test)
{
    const char *szValue = GetControl("ZORVAN_SIM_WAIT_TIMEOUT");
    if (!szValue)
        return;
    if (!strcmp(szValue, "at-once") || !strcmp(szValue, "full"))
        test.bWaitsAtOnce = !strcmp(szValue, "at-once");
    else
        WarnControl("ignoring ZORVAN_SIM_WAIT_TIMEOUT=\"%s\": expected at-once or full", szValue);
}

static void ReadDelivery(TestControls &test)
{
    const char *szValue = GetControl("ZORVAN_SIM_EVENT_DELIVERY");
    if (!szValue)
        return;
    bool bBoth = !strcmp(szValue, "both");
    if (bBoth || !strcmp(szValue, "callback") || !strcmp(szValue, "wait"))
    {
        // Exactly one of the two flags is cleared by "callback" or "wait"; an unknown word changes
        // neither, so both stay true.
        test.bDeliverCallback = bBoth || !strcmp(szValue, "callback");
        test.bDeliverWait = bBoth || !strcmp(szValue, "wait");
    }
    else
        WarnControl("ignoring ZORVAN_SIM_EVENT_DELIVERY=\"%s\": expected both, callback or wait",
                    szValue);
}

void ReadTestControls()
{
    // Built from defaults, so a control that is unset now does not keep its value from an earlier
    // read.
    TestControls test;
    // InjectedFailure indexes this vector by function without a range check, so it needs its
    // FN_COUNT entries before the first call is counted.
    test.vqwCalls.assign(FN_COUNT, 0);
    ReadShortControl("ZORVAN_SIM_BOARD_TYPE", &test.bTypeOverride, &test.nTypeOverride);
    ReadFailures(test);
    ReadShortControl("ZORVAN_SIM_ERROR_STRING_STATUS", &test.bErrorStringStatus,
                     &test.nErrorStringStatus);
    ReadLoadScript(test);
    ReadDelivery(test);
    ReadWaitTimeout(test);

    const char *szValue = GetControl("ZORVAN_SIM_CORRUPT_WORD");
    int64_t nValue;
    if (szValue && ParseInteger(szValue, 0, INT64_C(1) << 40, &nValue) == NUMBER_OK)
    {
        test.bCorrupt = true;
        test.qwCorruptWord = (uint64_t)nValue;
    }
    else if (szValue)
        WarnControl("ignoring ZORVAN_SIM_CORRUPT_WORD=\"%s\": not a word index", szValue);

    szValue = GetControl("ZORVAN_SIM_STATE_DIE_BEFORE_RENAME");
    test.bDieBeforeRename = szValue && !strcmp(szValue, "1");

    szValue = GetControl("ZORVAN_SIM_TRACE");
    if (szValue)
        OpenTrace(szValue);
    // Replaces everything at once, so call counters and script positions restart together with the
    // rules.
    Controls() = std::move(test);
}

bool DiesBeforeRename()
{
    return Controls().bDieBeforeRename;
}

bool InjectedFailure(int nFunction, short *pnStatus)
{
    TestControls &test = Controls();
    // Counted before any rule is looked at, so failed calls take a number too. With "*:1:-9" the
    // first call fails and the next is number 2, which passes.
    uint64_t qwCall = ++test.vqwCalls[nFunction];
    // Numbers start at 1, so 0 marks the error text's function: "*" rules skip it and their
    // numbering does not shift when a program asks for a text. A rule that names the function
    // still applies.
    uint64_t qwAnyCall = nFunction == FN_GET_ERROR_STRING ? 0 : ++test.qwAnyCalls;
    for (const FailRule &rule : test.vFail)
    {
        bool bMatch =
            rule.nFunction == FN_ANY
                ? qwAnyCall != 0 && (rule.qwCall == 0 || rule.qwCall == qwAnyCall)
                : rule.nFunction == nFunction && (rule.qwCall == 0 || rule.qwCall == qwCall);
        if (bMatch)
        {
            *pnStatus = rule.nStatus;
            // The first matching rule wins; later ones are not consulted for this call.
            return true;
        }
    }
    return false;
}

short ReportedType(const Board &board)
{
    const TestControls &test = Controls();
    return test.bTypeOverride ? test.nTypeOverride : g_aModels[board.nModel].nType;
}

bool ErrorStringOverride(short *pnStatus)
{
    const TestControls &test = Controls();
    if (!test.bErrorStringStatus)
        return false;
    *pnStatus = test.nErrorStringStatus;
    return true;
}

void ScriptedLoadStarted(const Board &board)
{
    // The next query finds no entry, and operator[] creates one at 0.
    Controls().mapScriptQueries.erase(board.nHandle);
}

/* The last entry answers every later query. */
bool ScriptedLoadQuery(SimState &st, Board &board, short *pnPercent, short *pnStatus)
{
    TestControls &test = Controls();
    const std::vector<ScriptEntry> &vScript = test.vLoadScript;
    if (vScript.empty() || !board.load.bStarted)
        return false;
    size_t &nQueries = test.mapScriptQueries[board.nHandle];
    // With the script "0,50,100" the queries numbered 0, 1 and 2 take their own entries; the
    // fourth has nQueries 3, which is past the end, and takes index 2, so 100 again.
    size_t nEntry = nQueries < vScript.size() ? nQueries : vScript.size() - 1;
    nQueries++;
    const ScriptEntry &entry = vScript[nEntry];
    // A good status goes through AnswerLoad, so a scripted 100 completes the load and is kept as a
    // timed one is. An entry such as 100/-9 bypasses it and leaves the load uncompleted.
    if (entry.nStatus == 0)
    {
        *pnStatus = AnswerLoad(st, board, entry.nPercent, pnPercent);
        return true;
    }
    *pnPercent = entry.nPercent;
    *pnStatus = Fail(entry.nStatus,
                     FormatText("Load status scripted by ZORVAN_SIM_LOAD_SCRIPT (entry %zu, status "
                                "%d) on %s",
                                nEntry + 1, entry.nStatus, Describe(board).c_str()));
    return true;
}

ZORVAN_EVENT_CALLBACK DeliveredCallback(ZORVAN_EVENT_CALLBACK pfnCallback)
{
    return Controls().bDeliverCallback ? pfnCallback : nullptr;
}

bool UndeliveredWait(std::unique_lock<std::mutex> &lk, SimState &st, int nTimeoutMs,
                     short *pnStatus)
{
    if (Controls().bDeliverWait)
        return false;
    // The predicate is constantly false, so notifications meant for other waiters cannot end this
    // wait early; only the deadline does.
    if (!Controls().bWaitsAtOnce)
        st.cvWaiters.wait_until(lk, Clock::now() + std::chrono::milliseconds(nTimeoutMs),
                                [] { return false; });
    *pnStatus = EventTimeout(nTimeoutMs);
    return true;
}

bool WaitsEndAtOnce()
{
    return Controls().bWaitsAtOnce;
}

void CorruptTransfer(SimState &st, const DmaMoved &moved)
{
    size_t nCorrupt;
    {
        std::lock_guard<std::mutex> lk(st.mtx);
        const TestControls &test = Controls();
        // The index counts from 0: with 8 words, 7 flips the last and 8 changes nothing. An
        // unserved transfer with the default nWords of 0 always returns here.
        if (!test.bCorrupt || moved.nWords <= test.qwCorruptWord)
            return;
        nCorrupt = (size_t)test.qwCorruptWord;
    }
    // Inverting all 32 bits guarantees a changed word, whatever it held.
    moved.pdwTarget[nCorrupt] = ~moved.pdwTarget[nCorrupt];
}

/* Set and taken under a lock of its own: the read runs outside the
   state's lock. Never destroyed, as the controls are not. */
struct StandInRead
{
    std::mutex mtx;
    std::function<void(const char *)> fnRead;
};

static StandInRead &LoadReadStandIn()
{
    static StandInRead *pStandIn = new StandInRead;
    return *pStandIn;
}

void SetStandInLoadRead(std::function<void(const char *)> fnRead)
{
    StandInRead &standIn = LoadReadStandIn();
    std::lock_guard<std::mutex> lk(standIn.mtx);
    standIn.fnRead = std::move(fnRead);
}

bool StandInLoadRead(const char *szFileName)
{
    std::function<void(const char *)> fnRead;
    {
        StandInRead &standIn = LoadReadStandIn();
        std::lock_guard<std::mutex> lk(standIn.mtx);
        // Copied under the lock and called after its release, so a slow read blocks no setter, and
        // replacing the function meanwhile does not destroy the one running.
        fnRead = standIn.fnRead;
    }
    if (!fnRead)
        return false;
    fnRead(szFileName);
    return true;
}

} // namespace zsim
