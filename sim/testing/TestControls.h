/*
 * TestControls.h - the controls that exist for the tests: injected
 * failures, scripted load queries, event delivery modes, waits that end
 * at once, corrupted DMA words, an overridden board type and error-text
 * status, the call trace (host/Trace.cpp writes its lines) and a kept
 * state's write that dies before its rename; and the
 * in-process tests' stand-in for the reading of a load's file. The board
 * itself knows nothing of them: they live here, read with the settings
 * and kept under the state's lock, and the exported functions apply them
 * around the device's work.
 */
#ifndef ZORVAN_TEST_CONTROLS_H
#define ZORVAN_TEST_CONTROLS_H

#include <stdint.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Zorvan.h"

namespace zsim
{

const int FN_ANY = -1;
struct FailRule
{
    int nFunction;   /* index into g_aszFunctions, or FN_ANY */
    uint64_t qwCall; /* 1-based call number, 0 for every call */
    short nStatus;
};

struct ScriptEntry
{
    short nPercent;
    short nStatus;
};

struct TestControls
{
    std::vector<FailRule> vFail;    /* ZORVAN_SIM_FAIL */
    std::vector<uint64_t> vqwCalls; /* calls per function, for its rules */
    uint64_t qwAnyCalls = 0;        /* calls of every function but the error text's */
    bool bTypeOverride = false;     /* ZORVAN_SIM_BOARD_TYPE */
    short nTypeOverride = 0;
    bool bErrorStringStatus = false; /* ZORVAN_SIM_ERROR_STRING_STATUS */
    short nErrorStringStatus = 0;
    std::vector<ScriptEntry> vLoadScript;   /* ZORVAN_SIM_LOAD_SCRIPT */
    std::map<int, size_t> mapScriptQueries; /* handle -> queries answered since its load started */
    bool bDeliverCallback = true;           /* ZORVAN_SIM_EVENT_DELIVERY */
    bool bDeliverWait = true;
    bool bWaitsAtOnce = false; /* ZORVAN_SIM_WAIT_TIMEOUT */
    bool bCorrupt = false;     /* ZORVAN_SIM_CORRUPT_WORD */
    uint64_t qwCorruptWord = 0;
    bool bDieBeforeRename = false; /* ZORVAN_SIM_STATE_DIE_BEFORE_RENAME */
};

struct SimState;
struct Board;
struct DmaMoved;

/* Reads them all and opens the trace (st.mtx held). */
void ReadTestControls();
/* Whether a write of the kept state ends the process before its rename,
   which the entries tell the chassis. */
bool DiesBeforeRename();

/* The hooks, st.mtx held unless said otherwise. */
/* Counts the call; true and *pnStatus when a rule fails it. */
bool InjectedFailure(int nFunction, short *pnStatus);
short ReportedType(const Board &board);
/* True and *pnStatus when ZorvanGetErrorString's status is overridden. */
bool ErrorStringOverride(short *pnStatus);
/* A load started on the board: its script starts again from the first
   entry. */
void ScriptedLoadStarted(const Board &board);
/* True when a script answers the query of a started load. */
bool ScriptedLoadQuery(SimState &st, Board &board, short *pnPercent, short *pnStatus);
/* What an enabled event delivers to a callback: null when occurrences go
   to waits alone. */
ZORVAN_EVENT_CALLBACK DeliveredCallback(ZORVAN_EVENT_CALLBACK pfnCallback);
/* True and *pnStatus, the wait's time-out, when occurrences go to
   callbacks alone: the wait sees none of them (lk released meanwhile;
   not at all when waits end at once). */
bool UndeliveredWait(std::unique_lock<std::mutex> &lk, SimState &st, int nTimeoutMs,
                     short *pnStatus);
/* Whether a wait that no occurrence can reach ends at once, with the
   time-out status and text of the whole wait. */
bool WaitsEndAtOnce();
/* Flips the chosen word of a finished transfer (st.mtx not held). */
void CorruptTransfer(SimState &st, const DmaMoved &moved);
/* The in-process tests' stand-in for the reading of a load's file: set
   (or, empty, dropped) by SimStandInLoadReadForTests. True when it read
   szFileName in the host's place (st.mtx not held). */
void SetStandInLoadRead(std::function<void(const char *)> fnRead);
bool StandInLoadRead(const char *szFileName);

} // namespace zsim

#endif /* ZORVAN_TEST_CONTROLS_H */
