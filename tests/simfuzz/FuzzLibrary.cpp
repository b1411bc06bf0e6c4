/*
 * FuzzLibrary.cpp - libFuzzer target over the simulated board's 17
 * functions, in process, under ASan and UBSan.
 *
 * The input's first bytes choose the environment controls, set before the
 * first call; the rest is a sequence of calls with their handles, spaces,
 * offsets, counts, widths, buffers (null ones too), events with and
 * without callbacks, and loads of files that are no regular files. Each
 * call must answer a status documented for that function, or one the
 * input injected; what a failing call writes and every text it gives are
 * checked too. Any other answer stops the run with the input saved.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "SimModel.h"
#include "SimTesting.h"

namespace
{

using namespace zsim;

/* The statuses each function documents besides 0 and ZV_NO_RESOURCES. */
const std::set<short> g_aAllowed[FN_COUNT] = {
    {ZV_NO_BOARD, ZV_BAD_HANDLE, ZV_NULL_POINTER},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_FILE_ERROR, ZV_BAD_TARGET, ZV_BAD_ARGUMENT},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_NO_LOAD},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_BAD_WIDTH, ZV_BAD_OFFSET, ZV_UNALIGNED, ZV_NO_MEMORY},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_BAD_WIDTH, ZV_BAD_OFFSET, ZV_UNALIGNED, ZV_NO_MEMORY},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_BAD_WIDTH, ZV_BAD_OFFSET, ZV_UNALIGNED, ZV_NO_MEMORY},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_BAD_WIDTH, ZV_BAD_OFFSET, ZV_UNALIGNED, ZV_NO_MEMORY},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_BAD_SPACE, ZV_BAD_WIDTH, ZV_BAD_OFFSET, ZV_UNALIGNED,
     ZV_BAD_COUNT, ZV_NO_MEMORY},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_BAD_SPACE, ZV_BAD_WIDTH, ZV_BAD_OFFSET, ZV_UNALIGNED,
     ZV_BAD_COUNT, ZV_NO_MEMORY},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_BAD_WIDTH, ZV_BAD_OFFSET, ZV_UNALIGNED, ZV_BAD_COUNT,
     ZV_BAD_DIRECTION, ZV_NO_MEMORY, ZV_NOT_SUPPORTED},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER},
    {ZV_BAD_HANDLE, ZV_NULL_POINTER, ZV_BAD_SIZE},
    {ZV_NULL_POINTER, ZV_BAD_SIZE},
    {ZV_BAD_HANDLE, ZV_BAD_EVENT, ZV_BAD_ARGUMENT},
    {ZV_BAD_HANDLE, ZV_BAD_EVENT, ZV_TIMEOUT, ZV_BAD_ARGUMENT},
    {ZV_BAD_HANDLE, ZV_BAD_EVENT},
    {ZV_BAD_HANDLE, ZV_NOT_SUPPORTED, ZV_BAD_ARGUMENT},
};

/* Statuses the input itself makes the board give: injected failures,
   scripted load statuses, the error-text query's override. Written before
   the first call of an input, only read while calls run. */
std::set<short> g_setInjected;
std::set<short> g_setScripted;
bool g_bErrorStringOverride = false;
short g_nErrorStringOverride = 0;

[[noreturn]] void Violation(const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    fprintf(stderr, "simfuzz: ");
    vfprintf(stderr, szFormat, args);
    fprintf(stderr, "\n");
    va_end(args);
    abort();
}

void CheckStatus(int nFunction, short nStatus)
{
    if (nStatus == ZV_OK || nStatus == ZV_NO_RESOURCES || g_setInjected.count(nStatus) ||
        g_aAllowed[nFunction].count(nStatus))
        return;
    if (nFunction == FN_LOAD_STATUS && g_setScripted.count(nStatus))
        return;
    if (nFunction == FN_GET_ERROR_STRING && g_bErrorStringOverride &&
        nStatus == g_nErrorStringOverride)
        return;
    Violation("%s answered status %d, which it does not document", g_aszFunctions[nFunction],
              nStatus);
}

/* Status 0 from a call that did its work, not from a failure injected
   with status 0, which does nothing. */
bool Served(short nStatus)
{
    return nStatus == ZV_OK && !g_setInjected.count(ZV_OK);
}

/* A text the library wrote into a buffer of nSize bytes. */
void CheckText(const char *szWhat, const char *szText, int nSize)
{
    if (!memchr(szText, '\0', (size_t)nSize))
        Violation("%s is not NUL-terminated within its %d bytes", szWhat, nSize);
}

/* The input, read byte by byte; 0 once it is used up. */
struct Input
{
    const uint8_t *p;
    size_t n;
    bool Empty() const
    {
        return n == 0;
    }
    uint8_t Byte()
    {
        if (n == 0)
            return 0;
        n--;
        return *p++;
    }
    int16_t Int16()
    {
        return (int16_t)(Byte() | Byte() << 8);
    }
    int32_t Int32()
    {
        uint32_t dw = 0;
        for (int n = 0; n < 4; n++)
            dw |= (uint32_t)Byte() << (8 * n);
        return (int32_t)dw;
    }
    template <typename T, size_t N> T Pick(const T (&aValues)[N])
    {
        return aValues[Byte() % N];
    }
};

std::string g_sDir; /* scratch folder of the whole run */

/* ---- Callbacks: on the library's event thread ---- */

std::atomic<int> g_nCallbacks(0);

int ZORVAN_CALL CountingCallback(int, int, int)
{
    g_nCallbacks++;
    return 0;
}

int ZORVAN_CALL DisablingCallback(int nHandle, int, int)
{
    short nStatus = 12345;
    ZorvanSetEvent(nHandle, 1, 0, nullptr, 0, &nStatus);
    CheckStatus(FN_SET_EVENT, nStatus);
    return 0;
}

int ZORVAN_CALL CallingCallback(int nHandle, int, int)
{
    char szSummary[512];
    short nStatus = 12345;
    ZorvanGetBoardSummary(nHandle, szSummary, sizeof szSummary, &nStatus);
    CheckStatus(FN_GET_BOARD_SUMMARY, nStatus);
    ZorvanWaitOnEvent(nHandle, 1, 0, &nStatus);
    CheckStatus(FN_WAIT_ON_EVENT, nStatus);
    uint32_t dwPulse = 0;
    ZorvanWriteRegister(nHandle, 0x3EC, &dwPulse, 4, &nStatus);
    CheckStatus(FN_WRITE_REGISTER, nStatus);
    return 0;
}

/* ---- The controls ---- */

void SetControls(Input &in)
{
    for (const char *szName : g_aszSimControls)
        unsetenv(szName);
    /* No state from the inputs before, none left for the user's runs. */
    setenv("ZORVAN_SIM_STATE", "none", 1);
    g_setInjected.clear();
    g_setScripted.clear();
    g_bErrorStringOverride = false;
    uint8_t byMask = in.Byte();
    if (byMask & 1)
    {
        const char *const aszBoards[] = {
            "5=QT720E,7=none", "0x10=QT410,9=QT720", "1=none,2=QT720", "3=QT999,bogus,4=QT410E",
            "010=QT410,06:0d.0=QT720E,0001:06:0e.0=QT410,06:0f.1=none"};
        setenv("ZORVAN_SIM_BOARDS", in.Pick(aszBoards), 1);
    }
    if (byMask & 2)
    {
        const char *const aszTypes[] = {"9", "65535", "1", "3", "0"};
        setenv("ZORVAN_SIM_BOARD_TYPE", in.Pick(aszTypes), 1);
    }
    if (byMask & 4)
    {
        int nFunction = in.Byte() % (FN_COUNT + 1);
        int nCall = in.Byte() % 9;
        short nStatus = in.Int16();
        std::string sRule = std::string(nFunction < FN_COUNT ? g_aszFunctions[nFunction] : "*") +
                            ":" + (nCall == 0 ? std::string("*") : std::to_string(nCall)) + ":" +
                            std::to_string(nStatus);
        setenv("ZORVAN_SIM_FAIL", sRule.c_str(), 1);
        g_setInjected.insert(nStatus);
    }
    if (byMask & 8)
    {
        g_bErrorStringOverride = true;
        g_nErrorStringOverride = in.Int16();
        setenv("ZORVAN_SIM_ERROR_STRING_STATUS", std::to_string(g_nErrorStringOverride).c_str(), 1);
    }
    if (byMask & 16)
    {
        const std::string asTraces[] = {"/dev/null", g_sDir + "/trace.log", "/dev/full",
                                        g_sDir + "/trace.fifo", g_sDir + "/no/such/trace.log"};
        unlink(asTraces[1].c_str());
        setenv("ZORVAN_SIM_TRACE", in.Pick(asTraces).c_str(), 1);
    }
    if (byMask & 32)
    {
        const char *const aszScripts[] = {"10,40,100", "30", "50/-5,100/7", "x,1", "-3,250"};
        setenv("ZORVAN_SIM_LOAD_SCRIPT", in.Pick(aszScripts), 1);
        g_setScripted = {-5, 7};
    }
    if (byMask & 64)
    {
        uint8_t byTimes = in.Byte();
        const char *const aszPeriods[] = {"0", "1", "3", "250"};
        const char *const aszDelays[] = {"0", "1", "2", "x"};
        setenv("ZORVAN_SIM_LOAD_VOLATILE_MS", byTimes & 1 ? "5" : "0", 1);
        setenv("ZORVAN_SIM_LOAD_EEPROM_MS", byTimes & 2 ? "5" : "0", 1);
        setenv("ZORVAN_SIM_EVENT_PERIOD_MS", aszPeriods[(byTimes >> 2) & 3], 1);
        setenv("ZORVAN_SIM_PULSE_DELAY_MS", aszDelays[(byTimes >> 4) & 3], 1);
        /* The chassis kept in a folder that starts empty, so that the
           input alone decides what the boards hold. */
        if (byTimes & 64)
        {
            std::error_code ec;
            std::filesystem::remove_all(g_sDir + "/state", ec);
            /* Private, as the library takes only a folder closed to others. */
            mkdir((g_sDir + "/state").c_str(), 0700);
            setenv("ZORVAN_SIM_STATE", (g_sDir + "/state").c_str(), 1);
        }
        /* A modelled DMA link, fast enough for the fuzzer's time limit:
           the largest board's whole memory in at most 4 ms. */
        if (byTimes & 128)
        {
            uint8_t byLink = in.Byte();
            const char *const aszRates[] = {"1000", "4000", "0", "x"};
            const char *const aszCosts[] = {"0", "3", "1000001", nullptr};
            setenv("ZORVAN_SIM_DMA_RATE", aszRates[byLink & 3], 1);
            if (aszCosts[(byLink >> 2) & 3])
                setenv("ZORVAN_SIM_DMA_COST_US", aszCosts[(byLink >> 2) & 3], 1);
        }
    }
    if (byMask & 128)
    {
        uint8_t byEvents = in.Byte();
        const char *const aszDeliveries[] = {"both", "callback", "wait", "neither"};
        const char *const aszCorrupt[] = {nullptr, "0", "3", "x"};
        setenv("ZORVAN_SIM_EVENT_DELIVERY", aszDeliveries[byEvents & 3], 1);
        if (aszCorrupt[(byEvents >> 2) & 3])
            setenv("ZORVAN_SIM_CORRUPT_WORD", aszCorrupt[(byEvents >> 2) & 3], 1);
    }
}

/* ---- Arguments ---- */

int Handle(Input &in)
{
    const int anHandles[] = {1, 1, 2, 3, 0, -1, 32767, 4};
    uint8_t by = in.Byte();
    return by >= 248 ? in.Int16() : anHandles[by % 8];
}

int Offset(Input &in)
{
    const int anOffsets[] = {0, 4,  0x3EC,   0x3F0,      0x3F4,    0x3F8,   0xFFC,    0x1000,
                             3, -4, INT_MIN, 0x7FFFFFFC, 0x3FFFFC, 0x3FFFC, 0x400000, 0x40000};
    uint8_t by = in.Byte();
    if (by >= 240)
        return in.Int32();
    if (by >= 224)
        return in.Int16() * 4;
    return anOffsets[by % 16];
}

int Width(Input &in)
{
    const int anWidths[] = {4, 4, 4, 4, 0, 1, 8, -4};
    return in.Pick(anWidths);
}

/* A count, and whether the caller may hand a buffer of that many words:
   the huge ones are outside every space and must be refused unread. */
int Count(Input &in)
{
    const int anCounts[] = {0,   1,    2,     3,       4,          7,  16,
                            255, 1024, 65536, 1 << 22, 0x7FFFFFFF, -1, INT_MIN};
    uint8_t by = in.Byte();
    if (by >= 224)
        return in.Byte();
    return anCounts[by % 14];
}

const int MAX_BUFFER_WORDS = 65536;

ZORVAN_EVENT_CALLBACK Callback(Input &in)
{
    const ZORVAN_EVENT_CALLBACK apfn[] = {nullptr, CountingCallback, DisablingCallback,
                                          CallingCallback, CountingCallback};
    return in.Pick(apfn);
}

std::string FileName(Input &in, bool *pbNull)
{
    const std::string asNames[] = {
        g_sDir + "/design.svf", g_sDir + "/empty.svf",  g_sDir, "/dev/null",           "/dev/zero",
        g_sDir + "/missing",    g_sDir + "/trace.fifo", "",     std::string(300, 'n'), ""};
    uint8_t by = in.Byte() % 10;
    *pbNull = by == 9;
    return asNames[by];
}

/* ---- One call ---- */

short g_nLastStatus = 0;

void Call(Input &in)
{
    uint8_t byOp = in.Byte();
    int nFunction = byOp % FN_COUNT;
    bool bNoStatus = (byOp >> 5) == 7;
    short nStatus = 12345;
    short *pnStatus = bNoStatus ? nullptr : &nStatus;
    short nOut = 4321; /* the 16-bit out-argument, if any */
    uint32_t dwOut = 0xA5A5A5A5;
    bool bNullOut = in.Byte() % 8 == 0;
    std::vector<uint32_t> vBuffer;
    char szText[512];

    switch (nFunction)
    {
    case FN_INITIALIZE:
    {
        const int anSlots[] = {7, 1, 2, 8, 0x60C, 5, 0, -1, 32767, 16, 9, 3};
        ZorvanInitialize(in.Pick(anSlots), bNullOut ? nullptr : &nOut, pnStatus);
        break;
    }
    case FN_LOAD:
    {
        int nHandle = Handle(in);
        const int anTargets[] = {0, 1, 2, -1}, anModes[] = {1, 1, 1, 0};
        int nTarget = in.Pick(anTargets), nMode = in.Pick(anModes);
        bool bNull = false;
        std::string sName = FileName(in, &bNull);
        ZorvanLoad(nHandle, nTarget, bNull ? nullptr : sName.c_str(), nMode, pnStatus);
        break;
    }
    case FN_LOAD_STATUS:
        ZorvanLoadStatus(Handle(in), bNullOut ? nullptr : &nOut, pnStatus);
        break;
    case FN_READ_REGISTER:
    case FN_READ_MEMORY:
    {
        int nHandle = Handle(in), nOffset = Offset(in), nWidth = Width(in);
        (nFunction == FN_READ_REGISTER ? ZorvanReadRegister : ZorvanReadMemory)(
            nHandle, nOffset, bNullOut ? nullptr : &dwOut, nWidth, pnStatus);
        break;
    }
    case FN_WRITE_REGISTER:
    case FN_WRITE_MEMORY:
    {
        int nHandle = Handle(in), nOffset = Offset(in), nWidth = Width(in);
        const uint32_t adwWords[] = {0, 1, 2, 4, 0, 1, 8, 64};
        uint8_t by = in.Byte();
        uint32_t dwIn = by >= 248 ? (uint32_t)in.Int32() : adwWords[by % 8];
        (nFunction == FN_WRITE_REGISTER ? ZorvanWriteRegister : ZorvanWriteMemory)(
            nHandle, nOffset, bNullOut ? nullptr : &dwIn, nWidth, pnStatus);
        break;
    }
    case FN_WRITE:
    case FN_READ:
    {
        const int anSpaces[] = {1, 2, 1, 2, 0, 3};
        int nHandle = Handle(in), nSpace = in.Pick(anSpaces), nOffset = Offset(in);
        int nWidth = Width(in), nCount = Count(in);
        /* Counts past every space get one word: they must be refused. */
        vBuffer.assign(nCount > 0 && nCount <= MAX_BUFFER_WORDS ? (size_t)nCount : 1, 0x5A5A5A5A);
        uint32_t *padw = bNullOut ? nullptr : vBuffer.data();
        if (nFunction == FN_WRITE)
            ZorvanWrite(nHandle, nSpace, nOffset, padw, nWidth, nCount, pnStatus);
        else
            ZorvanRead(nHandle, nSpace, nOffset, padw, nWidth, nCount, pnStatus);
        if (nCount > MAX_BUFFER_WORDS && pnStatus && Served(nStatus))
            Violation("a block access of %d words was not refused", nCount);
        break;
    }
    case FN_DMA_TRANSFER:
    {
        const int anDirections[] = {0, 1, 0, 1, 2, -1};
        int nHandle = Handle(in), nDirection = in.Pick(anDirections), nWidth = Width(in);
        int nCount = Count(in);
        /* An unserved transfer fills the caller's count words: a huge
           count goes only with a null buffer. */
        bool bHuge = nCount > MAX_BUFFER_WORDS;
        vBuffer.assign(nCount > 0 && !bHuge ? (size_t)nCount : 1, 0x5A5A5A5A);
        uint32_t *padw = bNullOut || bHuge ? nullptr : vBuffer.data();
        ZorvanDmaTransfer(nHandle, nDirection, padw, nWidth, nCount, in.Byte(), in.Byte(),
                          pnStatus);
        break;
    }
    case FN_GET_BOARD_TYPE:
        ZorvanGetBoardType(Handle(in), bNullOut ? nullptr : &nOut, pnStatus);
        break;
    case FN_GET_BOARD_SUMMARY:
    {
        const int anSizes[] = {512, 1, 6, 0, -1, 128, 11, 512};
        int nHandle = Handle(in), nSize = in.Pick(anSizes);
        memset(szText, 'x', sizeof szText);
        ZorvanGetBoardSummary(nHandle, bNullOut ? nullptr : szText, nSize, pnStatus);
        if (pnStatus && Served(nStatus))
        {
            CheckText("the summary", szText, nSize);
            if (nSize > 10 && strncmp(szText, "Simulated ", 10) != 0)
                Violation("the summary does not begin with \"Simulated \": %s", szText);
        }
        break;
    }
    case FN_GET_ERROR_STRING:
    {
        const int anSizes[] = {128, 1, 12, 0, -5, 512};
        uint8_t by = in.Byte();
        int nError = by % 2 ? g_nLastStatus : in.Int16();
        int nSize = in.Pick(anSizes);
        memset(szText, 'x', sizeof szText);
        ZorvanGetErrorString(nError, bNullOut ? nullptr : szText, nSize, pnStatus);
        /* The override writes nothing, whatever status it gives. */
        if (pnStatus && Served(nStatus) && !g_bErrorStringOverride)
            CheckText("the error text", szText, nSize);
        break;
    }
    case FN_SET_EVENT:
    {
        const int anEvents[] = {1, 1, 1, 0, 2}, anEnables[] = {1, 0, 1, 0, 2};
        int nHandle = Handle(in), nEvent = in.Pick(anEvents), nEnable = in.Pick(anEnables);
        ZorvanSetEvent(nHandle, nEvent, nEnable, Callback(in), in.Byte(), pnStatus);
        break;
    }
    case FN_WAIT_ON_EVENT:
    {
        const int anEvents[] = {1, 1, 1, 0, 2}, anTimeouts[] = {0, 1, 2, 5, -1, 0};
        int nHandle = Handle(in), nEvent = in.Pick(anEvents);
        ZorvanWaitOnEvent(nHandle, nEvent, in.Pick(anTimeouts), pnStatus);
        break;
    }
    case FN_DISCARD_EVENTS:
    {
        const int anEvents[] = {1, 1, 0, 2};
        int nHandle = Handle(in);
        ZorvanDiscardEvents(nHandle, in.Pick(anEvents), pnStatus);
        break;
    }
    case FN_SET_BYPASS:
    {
        int nHandle = Handle(in);
        uint8_t by = in.Byte();
        const int anValues[] = {255, 256, -1, 0};
        ZorvanSetExpansionBoardBypass(nHandle, by < 192 ? by % 16 : anValues[by % 4], pnStatus);
        break;
    }
    }

    if (bNoStatus)
        return;
    CheckStatus(nFunction, nStatus);
    g_nLastStatus = nStatus;
    /* A failed call writes no out-argument; a scripted load status still
       comes with its percentage. */
    bool bScriptedAnswer = nFunction == FN_LOAD_STATUS && g_setScripted.count(nStatus);
    if (nStatus != ZV_OK && !bScriptedAnswer && (nOut != 4321 || dwOut != 0xA5A5A5A5))
        Violation("%s failed with status %d but wrote its out-argument", g_aszFunctions[nFunction],
                  nStatus);
    if (nStatus == ZV_OK || g_setInjected.count(nStatus) || g_setScripted.count(nStatus) ||
        nFunction == FN_LOAD || nFunction == FN_GET_ERROR_STRING || g_bErrorStringOverride)
        return;
    /* The reason fits the 128 bytes that a program gives the text (a
       load's text ends with the file name, which may be long). */
    char szError[1024] = "";
    short nTextStatus = 12345;
    ZorvanGetErrorString(nStatus, szError, sizeof szError, &nTextStatus);
    if (Served(nTextStatus) && (szError[0] == '\0' || strlen(szError) > 127))
        Violation("%s: status %d has the text \"%s\"", g_aszFunctions[nFunction], nStatus, szError);
}

/* The controls are read again here, and a malformed one gives a warning
   line each time: the run's own output would drown in them. */
void ResetQuietly()
{
    fflush(stderr);
    int fdSaved = dup(2), fdNull = open("/dev/null", O_WRONLY);
    if (fdSaved >= 0 && fdNull >= 0)
        dup2(fdNull, 2);
    SimResetForTests();
    fflush(stderr);
    if (fdSaved >= 0 && fdNull >= 0)
        dup2(fdSaved, 2);
    if (fdSaved >= 0)
        close(fdSaved);
    if (fdNull >= 0)
        close(fdNull);
}

const char SCRATCH_PREFIX[] = "zorvan-simfuzz-";

/* libFuzzer ends a run without running atexit handlers, so each run's
   scratch folder is named after its process, and the next run removes
   those of processes that have ended. */
void RemoveFoldersOfEndedRuns(const std::filesystem::path &pathTemp)
{
    std::error_code ec;
    const size_t nPrefix = sizeof SCRATCH_PREFIX - 1;
    for (const auto &entry : std::filesystem::directory_iterator(pathTemp, ec))
    {
        std::string sName = entry.path().filename().string();
        if (sName.compare(0, nPrefix, SCRATCH_PREFIX) != 0)
            continue;
        char *pEnd = nullptr;
        long nPid = strtol(sName.c_str() + nPrefix, &pEnd, 10);
        if (*pEnd != '\0' || nPid <= 0 || kill((pid_t)nPid, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ecRemove;
        std::filesystem::remove_all(entry.path(), ecRemove);
    }
}

void MakeFiles()
{
    std::filesystem::path pathTemp = std::filesystem::temp_directory_path();
    RemoveFoldersOfEndedRuns(pathTemp);
    std::error_code ec;
    g_sDir = (pathTemp / (SCRATCH_PREFIX + std::to_string(getpid()))).string();
    std::filesystem::remove_all(g_sDir, ec);
    if (!std::filesystem::create_directory(g_sDir, ec))
        Violation("cannot make the scratch folder %s", g_sDir.c_str());
    FILE *pf = fopen((g_sDir + "/design.svf").c_str(), "wb");
    if (pf)
    {
        fputs("configuration", pf);
        fclose(pf);
    }
    pf = fopen((g_sDir + "/empty.svf").c_str(), "wb");
    if (pf)
        fclose(pf);
    mkfifo((g_sDir + "/trace.fifo").c_str(), 0600);
}

void RemoveFiles()
{
    std::error_code ec;
    std::filesystem::remove_all(g_sDir, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MakeFiles();
    atexit(RemoveFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    Input in = {pData, nSize};
    SetControls(in);
    ResetQuietly();
    g_nLastStatus = 0;
    for (int n = 0; n < 64 && !in.Empty(); n++)
        Call(in);
    /* Joins the event thread, frees the boards and their memory. */
    ResetQuietly();
    return 0;
}
