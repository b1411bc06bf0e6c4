/*
 * SimModel.h - the device: the boards of the simulated chassis, their
 * user FPGA design, events and loads, for the folders above it
 * (chassis/, testing/, exports/). It builds on the host (host/) and the
 * statuses (status/) alone; what a board keeps between runs it reaches
 * through the functions declared here, which the chassis (chassis/)
 * implements.
 *
 * All board, event and load state lives in one SimState behind one mutex.
 * The DMA and block copies and the reading of configuration files run
 * outside that lock; board memory stays mapped until a reset. The
 * recorded failure has a leaf lock of its own, never held while taking
 * another.
 */
#ifndef ZORVAN_SIM_MODEL_H
#define ZORVAN_SIM_MODEL_H

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SimPlatform.h"
#include "SimStatus.h"
#include "Warnings.h"
#include "Zorvan.h"
#include "ZorvanTrace.h"

namespace zsim
{

using Clock = std::chrono::steady_clock;

struct Model
{
    const char *szName;
    short nType;
    uint64_t qwMemoryBytes;
    bool bDma;    /* types 3/4 */
    bool bBypass; /* types 1/2: I/O banks and self-raised events */
};
extern const Model g_aModels[];
extern const int g_nModels;
/* Index into g_aModels, or -1. */
int FindModel(const std::string &sName);

const int REGISTER_SPACE_BYTES = 0x1000;
const int SPACE_REGISTERS = 1;
const int SPACE_MEMORY = 2;

/* What a board keeps while it stays powered: the FPGA's configuration,
   the EEPROM's content and the I/O bank bypass (kept between runs by the
   chassis). */
struct BoardState
{
    std::string sFpga;   /* file name of the FPGA's configuration; empty: none */
    std::string sEeprom; /* file name held by the EEPROM; empty: empty */
    uint8_t byBypass = 0;
};

struct LoadState
{
    bool bStarted = false;
    int nTarget = 0;
    std::string sFile;
    Clock::time_point tStart;
    int nDurationMs = 0;
    bool bCompleted = false; /* a query saw 100: kept */
};

struct Board
{
    int nSlot = 0;
    int nModel = 0;
    short nHandle = 0;
    uint32_t adwRegisters[REGISTER_SPACE_BYTES / 4] = {};
    uint32_t *pdwMemory = nullptr; /* mapped on first touch */
    BoardState state;              /* kept between runs: see KeptBoardState */
    bool bStateRead = false;
    LoadState load;
    bool bEventEnabled = false;
    ZORVAN_EVENT_CALLBACK pfnCallback = nullptr; /* null: no callback is delivered */
    int nParam = 0;
    int nPending = 0;                       /* occurrences kept for ZorvanWaitOnEvent */
    std::deque<Clock::time_point> dqPulses; /* due times of raised pulses */
    Clock::time_point tNextPeriodic;
    uint64_t qwDisables = 0; /* tells a delivery that the event was disabled meanwhile */
};

/* The modelled link of the boards' DMA engine: a served transfer of B
   bytes ends nCostUs + B / nRateMBps microseconds after its start (MB =
   10^6 bytes), the copy included. Both 0: no modelled link, a transfer
   takes as long as its copy. */
struct DmaLink
{
    int nRateMBps = 0; /* 0: no rate, the cost alone */
    int nCostUs = 0;
};

/* The chassis: which model sits in which slot, how long its loads take,
   how often and how soon its events come, how fast its DMA link is, and where it keeps its state
   between runs. */
struct ChassisSettings
{
    std::map<int, int> mapChassis; /* slot -> model index */
    int nLoadVolatileMs = 3000;
    int nLoadEepromMs = 8000;
    int nEventPeriodMs = 250;
    int nPulseDelayMs = 2;
    DmaLink dmaLink;
    bool bStateNone = false;  /* ZORVAN_SIM_STATE=none */
    std::string sStateFolder; /* empty: the per-user default */
};

/* Chassis.cpp: the chassis settings (ZORVAN_SIM_BOARDS, the load and
   event timings, ZORVAN_SIM_STATE). A malformed value gives one warning
   line and counts as unset. */
void ReadChassisSettings(ChassisSettings *pSettings);

/* The driver functions (ZorvanTrace.h's FUNCTION); call counters and
   fault injection use their indices. The trace's formatting is
   ZorvanTrace.h's too. */
using namespace ztrace;

struct SimState
{
    std::mutex mtx;
    std::condition_variable cvEventThread; /* wakes the event thread */
    std::condition_variable cvWaiters;     /* occurrences, callback and thread ends */
    bool bSettingsRead = false;
    ChassisSettings chassis;
    std::vector<std::unique_ptr<Board>> vpBoards; /* index = handle - 1 */
    /* The most recent ZorvanInitialize: its slot and status. */
    bool bHaveOpened = false;
    int nLastOpenSlot = 0;
    short nLastOpenStatus = 0;
    std::thread thrEvents;        /* joinable while the event thread runs */
    uint64_t qwEventThread = 0;   /* a thread started under another number ends */
    std::thread::id idInCallback; /* the thread running a callback, if any */

    /* Fixed storage: a failure is recorded also when no memory is left. */
    std::mutex mtxError;
    bool bHaveFailure = false;
    short nFailureStatus = 0;
    char szFailureText[1024] = "";
};

/* Never destroyed: the event thread and late callers may still need it
   while static objects are being torn down at exit. */
SimState &State();

/* Board.cpp (st.mtx held unless said otherwise) */
std::string FormatText(const char *szFormat, ...);
std::string Location(int nSlot);
std::string Describe(const Board &board);
std::string DescribeSlot(int nSlot, int nModel);
short OpenBoard(SimState &st, int nSlot, short *pnHandle);
/* Remembers the most recent ZorvanInitialize for the bad-handle text. */
void NoteOpen(SimState &st, int nSlot, short nStatus);
Board *FindBoard(SimState &st, int nHandle);
short EnsureMemory(Board &board);
uint64_t MemoryBytes(const Board &board);
void FreeAllBoards(SimState &st);
/* A file name in double quotes: quote, backslash, control and non-ASCII
   bytes as escapes (\", \\, \xHH), so that any name stays on its line.
   The state file, the summary and ZorvanSimChassis show names so. */
std::string QuotedName(const std::string &sName);
/* The summary text, made to fit nSize bytes with its NUL (see Board.cpp). */
std::string Summary(const Board &board, const BoardState &state, short nType, int nSize);

/* Design.cpp: the two spaces and the DMA engine as the user FPGA design
   serves them. Called with lk held; they may release it for the copy. */
short AccessSpace(std::unique_lock<std::mutex> &lk, SimState &st, Board &board, int nSpace,
                  int nOffset, void *pData, const char *szBuffer, int nWidth, int nCount,
                  bool bWrite, bool bWindow);
struct DmaMoved
{
    bool bServed = false;          /* the design's mode served the transfer */
    uint32_t *pdwTarget = nullptr; /* where the words went */
    size_t nWords = 0;
};
short DmaTransfer(std::unique_lock<std::mutex> &lk, Board &board, int nDirection,
                  uint32_t *padwData, int nWidth, int nCount, DmaMoved *pMoved);
/* A served transfer under the chassis's modelled link: returns when
   tStart + cost + nBytes / rate has come (at once when it is past, or
   when the link is not modelled). st.mtx not held: other calls go on
   meanwhile. */
void WaitForDmaLink(const DmaLink &link, Clock::time_point tStart, size_t nBytes);

/* Events.cpp (st.mtx held unless said otherwise) */
void SchedulePulse(SimState &st, Board &board);
/* pfnCallback null: occurrences go to waits alone. */
short EnableEvent(SimState &st, Board &board, ZORVAN_EVENT_CALLBACK pfnCallback, int nParam);
void DisableEvent(std::unique_lock<std::mutex> &lk, SimState &st, Board &board);
/* Takes an occurrence, waiting up to nTimeoutMs for one. With
   bEndWhenNoneComing, a wait that no occurrence can reach before its
   time-out (none pending, no callback running, no pulse or period due by
   then) ends at once with the time-out it would end with. */
short WaitForEvent(std::unique_lock<std::mutex> &lk, SimState &st, Board &board, int nTimeoutMs,
                   bool bEndWhenNoneComing);
/* A wait's failure when no occurrence came within nTimeoutMs. */
short EventTimeout(int nTimeoutMs);
void StopEventThread(); /* st.mtx not held */

/* Load.cpp */
short CheckLoadArguments(int nTarget, const char *szFileName, int nMode);
short ReadConfiguration(const char *szFileName); /* st.mtx not held */
void StartLoad(SimState &st, Board &board, int nTarget, const char *szFileName); /* st.mtx held */
short QueryLoad(SimState &st, Board &board, short *pnPercent);                   /* st.mtx held */
/* A query's answer of nPercent: the board keeps a load a query saw
   complete. */
short AnswerLoad(SimState &st, Board &board, short nPercent, short *pnPercent);

/* What a board keeps between runs, implemented by the chassis
   (chassis/ChassisState.cpp; st.mtx held). The first use of a board's
   state reads it; damage and a folder that cannot be written give one
   warning line, and the driver call succeeds as it would on a board. */
const BoardState &KeptBoardState(SimState &st, Board &board);
void KeepLoadStarted(SimState &st, Board &board, int nTarget);
void KeepLoadCompleted(SimState &st, Board &board, int nTarget, const std::string &sFile);
void KeepBypass(SimState &st, Board &board, uint8_t byBypass);

/* Board.cpp: records the failure whose text GetErrorString gives.
   Returns nStatus. */
short Fail(short nStatus, const std::string &sText) noexcept;
short Fail(short nStatus, const char *szText) noexcept;

} // namespace zsim

#endif /* ZORVAN_SIM_MODEL_H */
