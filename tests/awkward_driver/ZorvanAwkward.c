/*
 * ZorvanAwkward.c - a second ZORVAN library for the tests, in plain C,
 * with the habits that boards' libraries have and that neither the
 * simulated board nor the stand-in for the maker's library shows. It
 * declares the 17 functions itself and shares no code with the program,
 * the simulated board or the stand-in.
 *
 * The board: one board of type ZORVAN_AWKWARD_BOARD_TYPE (3) in slot
 * ZORVAN_AWKWARD_SLOT (7). Its handle is its index among the library's
 * boards plus ZORVAN_AWKWARD_FIRST_HANDLE, so 0 by default, and it is
 * good from the library's start: a program that goes on after a failed
 * open with a handle of 0 meets that board.
 * Registers (space 1, 1024 words) and memory (space 2, 65536 words) hold
 * what is written, DMA moves words between the buffer and memory from
 * the byte address in register 0x3F0, loads complete at once (progress
 * 100) once the file can be opened for reading, and writing 1 where 0 was
 * to register 0x3EC raises event 1 while it is enabled. Each event calls
 * the callback, then gives one wait its occurrence.
 *
 * Statuses and texts (small negative numbers, one text per status):
 *   -3 "no board in that slot" (ZorvanInitialize writes no handle)
 *   -4 "bad handle"            (a handle the library did not give)
 *   -5 "bad argument"          (offset, width, count, space, event...)
 *   -6 "time-out"              (a wait without an event)
 *   -7 "cannot open the configuration file"
 *
 * Switches, environment variables read at each call:
 *   ZORVAN_AWKWARD_SLOT=N         the one slot with a board (7)
 *   ZORVAN_AWKWARD_FIRST_HANDLE=N the first board's handle (0); with 1, a
 *                                 call on handle 0 fails with -4
 *   ZORVAN_AWKWARD_BOARD_TYPE=N   the board's type code (3)
 *   ZORVAN_AWKWARD_CALLBACKS=     how the callback is called:
 *     thread  (default) on a thread of the library's own; the disabling
 *             call returns once that thread has ended;
 *     caller  on the caller's thread, inside the write that raises it;
 *     late    as thread, but the disabling call does not wait: it has the
 *             thread call the callback once more, returns while that
 *             callback still runs, and the thread calls it a last time
 *             after the disabling call has returned (when the process
 *             ends, or after 200 ms)
 *   ZORVAN_AWKWARD_TEXTS=empty|blank  ZorvanGetErrorString answers status
 *                                 0 with an empty text, or with one of
 *                                 spaces, tabs, CR and LF only
 *   ZORVAN_AWKWARD_SLOW_MS=N      every wait, block transfer and load
 *                                 takes N ms more
 *   ZORVAN_AWKWARD_RECORD=FILE    appends one line per call to FILE, once
 *                                 the call is done:
 *                                 Name(arg=value, ...) -> out=value, nStatus=S
 *                                 A build with AWKWARD_RECORD_FILE set
 *                                 records to that file when the variable
 *                                 is unset: it records every call whatever
 *                                 environment its caller was given.
 *
 * Built as libZORVAN.so in a folder of its own (CMakeLists.txt), with or
 * without a SONAME.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#if defined(_WIN32)
#define AWKWARD_EXPORT __declspec(dllexport)
#else
#define AWKWARD_EXPORT __attribute__((visibility("default")))
#endif

/* The calling convention of the library's functions and of the callback
   (empty: the compiler's default). */
#ifndef ZORVAN_CALL
#define ZORVAN_CALL
#endif

typedef int(ZORVAN_CALL *AWKWARD_CALLBACK)(int nArg1, int nArg2, int nArg3);

enum
{
    AWK_OK = 0,
    AWK_NO_BOARD = -3,
    AWK_BAD_HANDLE = -4,
    AWK_BAD_ARGUMENT = -5,
    AWK_TIMEOUT = -6,
    AWK_NO_FILE = -7
};

#define AWK_REGISTER_WORDS 1024
#define AWK_MEMORY_WORDS 65536
#define AWK_PULSE_REGISTER 0x3EC
#define AWK_DMA_ADDRESS_REGISTER 0x3F0
#define AWK_EVENT 1
#define AWK_LAST_CALL_MS 200

/* ---- Switches ---- */

static int NumberSwitch(const char *szName, int nDefault)
{
    const char *szValue = getenv(szName);
    return szValue != NULL && *szValue != '\0' ? atoi(szValue) : nDefault;
}

static int WordSwitch(const char *szName, const char *szWord)
{
    const char *szValue = getenv(szName);
    return szValue != NULL && strcmp(szValue, szWord) == 0;
}

static void PauseMs(int nMs)
{
    struct timespec pause;
    if (nMs <= 0)
        return;
    pause.tv_sec = nMs / 1000;
    pause.tv_nsec = (long)(nMs % 1000) * 1000000L;
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR)
    {
    }
}

static void Slowly(void)
{
    PauseMs(NumberSwitch("ZORVAN_AWKWARD_SLOW_MS", 0));
}

/* ---- The record ---- */

static pthread_mutex_t g_recordLock = PTHREAD_MUTEX_INITIALIZER;

static void Record(const char *szFormat, ...)
{
    const char *szFile = getenv("ZORVAN_AWKWARD_RECORD");
    char szLine[512];
    va_list args;
    FILE *pFile;
#if defined(AWKWARD_RECORD_FILE)
    if (szFile == NULL || *szFile == '\0')
        szFile = AWKWARD_RECORD_FILE;
#endif
    if (szFile == NULL || *szFile == '\0')
        return;
    va_start(args, szFormat);
    vsnprintf(szLine, sizeof szLine, szFormat, args);
    va_end(args);
    pthread_mutex_lock(&g_recordLock);
    pFile = fopen(szFile, "a");
    if (pFile != NULL)
    {
        fprintf(pFile, "%s\n", szLine);
        fclose(pFile);
    }
    pthread_mutex_unlock(&g_recordLock);
}

/* ---- The board ---- */

/* Guarded by g_lock: the board and its event. */
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
static uint32_t g_adwRegisters[AWK_REGISTER_WORDS];
static uint32_t g_adwMemory[AWK_MEMORY_WORDS];

static int g_bEnabled;
static AWKWARD_CALLBACK g_pfnCallback;
static int g_nCallbackParam;
static int g_nRaised;  /* raised, not yet handed to the callback */
static int g_nPending; /* handed to the callback, not yet taken by a wait */
static int g_bThreadRunning;
static pthread_t g_thread;
/* The late switch's last two calls of the callback. */
static int g_bLateCall;      /* the disabling call asks for one */
static int g_bInLateCall;    /* the thread has begun it */
static int g_bProcessEnding; /* the library is being unloaded */

static short Handle(void)
{
    return (short)NumberSwitch("ZORVAN_AWKWARD_FIRST_HANDLE", 0);
}

/* Status of a call on nHandle. The library numbers its boards from the
   first handle on when it is loaded, so the handle of the one board is
   good whether or not ZorvanInitialize gave it. */
static short CheckHandle(int nHandle)
{
    return nHandle == Handle() ? AWK_OK : AWK_BAD_HANDLE;
}

/* AWK_OK when nCount words of nWidth bytes from byte nOffset lie within
   nWords words and the buffer is there. */
static short CheckRange(int nOffset, int nWidth, int nCount, const void *pvData, int nWords)
{
    if (nWidth != 4 || nOffset < 0 || nOffset % 4 != 0 || nCount < 0 ||
        (nCount > 0 && pvData == NULL) || nOffset / 4 + (int64_t)nCount > nWords)
        return AWK_BAD_ARGUMENT;
    return AWK_OK;
}

static uint32_t *Space(int nSpace, int *pnWords)
{
    *pnWords = nSpace == 1 ? AWK_REGISTER_WORDS : AWK_MEMORY_WORDS;
    return nSpace == 1 ? g_adwRegisters : nSpace == 2 ? g_adwMemory : NULL;
}

/* The time nMs milliseconds from now, for the condition's timed waits. */
static void DeadlineIn(int nMs, struct timespec *pDeadline)
{
    clock_gettime(CLOCK_REALTIME, pDeadline);
    pDeadline->tv_sec += nMs / 1000;
    pDeadline->tv_nsec += (long)(nMs % 1000) * 1000000L;
    pDeadline->tv_sec += pDeadline->tv_nsec / 1000000000L;
    pDeadline->tv_nsec %= 1000000000L;
}

/* Tells the event thread to end; with g_lock held. Gives 1 when the
   caller must join it, once the lock is released. */
static int EndThread(void)
{
    int bJoin = g_bThreadRunning;
    g_bThreadRunning = 0;
    pthread_cond_broadcast(&g_changed);
    return bJoin;
}

static void CallCallback(AWKWARD_CALLBACK pfnCallback, int nParam)
{
    if (pfnCallback != NULL)
        pfnCallback(Handle(), AWK_EVENT, nParam);
}

/* The late switch: one call while the disabling call is being made, one
   after it has returned. Entered and left with g_lock held. */
static void CallLate(AWKWARD_CALLBACK pfnCallback, int nParam)
{
    struct timespec deadline;
    g_bInLateCall = 1;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
    CallCallback(pfnCallback, nParam);
    pthread_mutex_lock(&g_lock);

    DeadlineIn(AWK_LAST_CALL_MS, &deadline);
    while (!g_bProcessEnding)
        if (pthread_cond_timedwait(&g_changed, &g_lock, &deadline) == ETIMEDOUT)
            break;
    pthread_mutex_unlock(&g_lock);
    CallCallback(pfnCallback, nParam);
    pthread_mutex_lock(&g_lock);
}

/* The library's event thread: hands each raised event to the callback,
   then to a wait. */
static void *DeliverEvents(void *pvUnused)
{
    (void)pvUnused;
    pthread_mutex_lock(&g_lock);
    for (;;)
    {
        AWKWARD_CALLBACK pfnCallback = g_pfnCallback;
        int nParam = g_nCallbackParam;
        if (g_bLateCall)
        {
            CallLate(pfnCallback, nParam);
            break;
        }
        if (!g_bEnabled || g_bProcessEnding)
            break;
        if (g_nRaised == 0)
        {
            pthread_cond_wait(&g_changed, &g_lock);
            continue;
        }
        --g_nRaised;
        pthread_mutex_unlock(&g_lock);
        CallCallback(pfnCallback, nParam);
        pthread_mutex_lock(&g_lock);
        ++g_nPending;
        pthread_cond_broadcast(&g_changed);
    }
    pthread_mutex_unlock(&g_lock);
    return NULL;
}

/* When the library is unloaded (at the process's end), a late call still
   to come is made now. */
__attribute__((destructor)) static void EndEvents(void)
{
    int bJoin;
    pthread_mutex_lock(&g_lock);
    g_bProcessEnding = 1;
    bJoin = EndThread();
    pthread_mutex_unlock(&g_lock);
    if (bJoin)
        pthread_join(g_thread, NULL);
}

/* A write of 1 where 0 was to the pulse register raises the event.
   Called with g_lock held; gives the callback to call on the caller's
   thread, if any. */
static AWKWARD_CALLBACK WriteRegisterWord(int nWord, uint32_t dwValue, int *pnParam)
{
    AWKWARD_CALLBACK pfnCallback = NULL;
    if (nWord == AWK_PULSE_REGISTER / 4 && g_adwRegisters[nWord] == 0 && dwValue == 1 && g_bEnabled)
    {
        if (WordSwitch("ZORVAN_AWKWARD_CALLBACKS", "caller"))
        {
            pfnCallback = g_pfnCallback;
            *pnParam = g_nCallbackParam;
        }
        else
            ++g_nRaised;
        pthread_cond_broadcast(&g_changed);
    }
    g_adwRegisters[nWord] = dwValue;
    return pfnCallback;
}

/* Copies nCount words between the buffer and the space; bToBoard gives
   the direction. */
static short Transfer(int nHandle, int nSpace, int nOffset, uint32_t *padwData, int nWidth,
                      int nCount, int bToBoard)
{
    int nWords = 0;
    int i;
    int nParam = 0;
    AWKWARD_CALLBACK pfnCallback = NULL;
    uint32_t *padwSpace = Space(nSpace, &nWords);
    short nStatus = CheckHandle(nHandle);
    if (nStatus == AWK_OK && padwSpace == NULL)
        nStatus = AWK_BAD_ARGUMENT;
    if (nStatus == AWK_OK)
        nStatus = CheckRange(nOffset, nWidth, nCount, padwData, nWords);
    if (nStatus != AWK_OK)
        return nStatus;
    pthread_mutex_lock(&g_lock);
    for (i = 0; i < nCount; ++i)
    {
        int nWord = nOffset / 4 + i;
        if (!bToBoard)
            padwData[i] = padwSpace[nWord];
        else if (nSpace == 1)
            pfnCallback = WriteRegisterWord(nWord, padwData[i], &nParam);
        else
            padwSpace[nWord] = padwData[i];
    }
    pthread_mutex_unlock(&g_lock);
    CallCallback(pfnCallback, nParam);
    if (pfnCallback != NULL)
    {
        pthread_mutex_lock(&g_lock);
        ++g_nPending;
        pthread_mutex_unlock(&g_lock);
    }
    return AWK_OK;
}

/* ---- The 17 functions ---- */

AWKWARD_EXPORT int ZORVAN_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus)
{
    short nStatus = AWK_NO_BOARD;
    if (nSlot == NumberSwitch("ZORVAN_AWKWARD_SLOT", 7))
    {
        *pnHandle = Handle();
        nStatus = AWK_OK;
        Record("ZorvanInitialize(nSlot=%d) -> *pnHandle=%d, nStatus=0", nSlot, *pnHandle);
    }
    else
        Record("ZorvanInitialize(nSlot=%d) -> nStatus=%d", nSlot, nStatus);
    *pnStatus = nStatus;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName,
                                          int nMode, short *pnStatus)
{
    short nStatus = CheckHandle(nHandle);
    FILE *pFile = NULL;
    if (nStatus == AWK_OK && ((nTarget != 0 && nTarget != 1) || nMode != 1 || szFileName == NULL))
        nStatus = AWK_BAD_ARGUMENT;
    if (nStatus == AWK_OK)
    {
        Slowly();
        pFile = fopen(szFileName, "rb");
        if (pFile == NULL)
            nStatus = AWK_NO_FILE;
        else
            fclose(pFile);
    }
    Record("ZorvanLoad(nHandle=%d, nTarget=%d, szFileName=\"%s\", nMode=%d) -> nStatus=%d", nHandle,
           nTarget, szFileName != NULL ? szFileName : "(null)", nMode, nStatus);
    *pnStatus = nStatus;
    return 0;
}

/* One 16-bit answer, written only on success. */
static int AnswerShort(const char *szName, const char *szOut, int nHandle, short *pnOut,
                       short nValue, short *pnStatus)
{
    short nStatus = CheckHandle(nHandle);
    if (nStatus == AWK_OK)
        *pnOut = nValue;
    if (nStatus == AWK_OK)
        Record("%s(nHandle=%d) -> %s=%d, nStatus=0", szName, nHandle, szOut, nValue);
    else
        Record("%s(nHandle=%d) -> nStatus=%d", szName, nHandle, nStatus);
    *pnStatus = nStatus;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
{
    return AnswerShort("ZorvanLoadStatus", "*pnPercent", nHandle, pnPercent, 100, pnStatus);
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus)
{
    return AnswerShort("ZorvanGetBoardType", "*pnBoardType", nHandle, pnBoardType,
                       (short)NumberSwitch("ZORVAN_AWKWARD_BOARD_TYPE", 3), pnStatus);
}

/* One word of a space: the single-word calls, without the slow switch. */
static int AccessWord(const char *szName, int nSpace, int bToBoard, int nHandle, int nOffset,
                      uint32_t *pdwData, int nSize, short *pnStatus)
{
    short nStatus = Transfer(nHandle, nSpace, nOffset, pdwData, nSize, 1, bToBoard);
    Record("%s(nHandle=%d, nOffset=%d, nSize=%d) -> *pdwData=%u, nStatus=%d", szName, nHandle,
           nOffset, nSize, nStatus == AWK_OK ? (unsigned)*pdwData : 0u, nStatus);
    *pnStatus = nStatus;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData,
                                                  int nSize, short *pnStatus)
{
    return AccessWord("ZorvanReadRegister", 1, 0, nHandle, nOffset, pdwData, nSize, pnStatus);
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData,
                                                int nSize, short *pnStatus)
{
    return AccessWord("ZorvanReadMemory", 2, 0, nHandle, nOffset, pdwData, nSize, pnStatus);
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanWriteRegister(int nHandle, int nOffset,
                                                   const uint32_t *pdwData, int nSize,
                                                   short *pnStatus)
{
    return AccessWord("ZorvanWriteRegister", 1, 1, nHandle, nOffset, (uint32_t *)pdwData, nSize,
                      pnStatus);
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData,
                                                 int nSize, short *pnStatus)
{
    return AccessWord("ZorvanWriteMemory", 2, 1, nHandle, nOffset, (uint32_t *)pdwData, nSize,
                      pnStatus);
}

/* A block transfer, slowed by the slow switch. */
static int AccessBlock(const char *szName, int bToBoard, int nHandle, int nSpace, int nOffset,
                       uint32_t *padwData, int nWidth, int nCount, short *pnStatus)
{
    short nStatus;
    Slowly();
    nStatus = Transfer(nHandle, nSpace, nOffset, padwData, nWidth, nCount, bToBoard);
    Record("%s(nHandle=%d, nSpace=%d, nOffset=%d, nWidth=%d, nCount=%d) -> nStatus=%d", szName,
           nHandle, nSpace, nOffset, nWidth, nCount, nStatus);
    *pnStatus = nStatus;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset,
                                           const uint32_t *padwData, int nWidth, int nCount,
                                           short *pnStatus)
{
    return AccessBlock("ZorvanWrite", 1, nHandle, nSpace, nOffset, (uint32_t *)padwData, nWidth,
                       nCount, pnStatus);
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanRead(int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                                          int nWidth, int nCount, short *pnStatus)
{
    return AccessBlock("ZorvanRead", 0, nHandle, nSpace, nOffset, padwData, nWidth, nCount,
                       pnStatus);
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanDmaTransfer(int nHandle, int nDirection, uint32_t *padwData,
                                                 int nWidth, int nCount, int nReserved1,
                                                 int nReserved2, short *pnStatus)
{
    short nStatus = CheckHandle(nHandle);
    int nAddress;
    Slowly();
    pthread_mutex_lock(&g_lock);
    nAddress = (int)g_adwRegisters[AWK_DMA_ADDRESS_REGISTER / 4];
    pthread_mutex_unlock(&g_lock);
    if (nStatus == AWK_OK &&
        ((nDirection != 0 && nDirection != 1) || nReserved1 != 0 || nReserved2 != 0))
        nStatus = AWK_BAD_ARGUMENT;
    if (nStatus == AWK_OK)
        nStatus = Transfer(nHandle, 2, nAddress, padwData, nWidth, nCount, nDirection == 1);
    Record("ZorvanDmaTransfer(nHandle=%d, nDirection=%d, nWidth=%d, nCount=%d) -> nStatus=%d",
           nHandle, nDirection, nWidth, nCount, nStatus);
    *pnStatus = nStatus;
    return 0;
}

/* Copies szText into a buffer of nSize bytes, NUL included. */
static void CopyText(const char *szText, char *szBuffer, int nSize)
{
    if (szBuffer != NULL && nSize > 0)
        snprintf(szBuffer, (size_t)nSize, "%s", szText);
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                     short *pnStatus)
{
    short nStatus = CheckHandle(nHandle);
    if (nStatus == AWK_OK)
        CopyText("Awkward test driver, one board", szSummary, nSize);
    Record("ZorvanGetBoardSummary(nHandle=%d, nSize=%d) -> nStatus=%d", nHandle, nSize, nStatus);
    *pnStatus = nStatus;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                    short *pnStatus)
{
    static const char *const aszTexts[] = {"no board in that slot", "bad handle", "bad argument",
                                           "time-out", "cannot open the configuration file"};
    char szUnknown[64];
    const char *szText = szUnknown;
    snprintf(szUnknown, sizeof szUnknown, "unknown status %d", nError);
    if (nError <= AWK_NO_BOARD && nError >= AWK_NO_FILE)
        szText = aszTexts[AWK_NO_BOARD - nError];
    if (WordSwitch("ZORVAN_AWKWARD_TEXTS", "empty"))
        szText = "";
    else if (WordSwitch("ZORVAN_AWKWARD_TEXTS", "blank"))
        szText = " \t\r\n \r\n";
    CopyText(szText, szError, nSize);
    Record("ZorvanGetErrorString(nError=%d, nSize=%d) -> nStatus=0", nError, nSize);
    *pnStatus = AWK_OK;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                              AWKWARD_CALLBACK pfnCallback, int nParam,
                                              short *pnStatus)
{
    short nStatus = CheckHandle(nHandle);
    int bJoin = 0;
    if (nStatus == AWK_OK && (nEvent != AWK_EVENT || (nEnable != 0 && nEnable != 1)))
        nStatus = AWK_BAD_ARGUMENT;
    pthread_mutex_lock(&g_lock);
    if (nStatus == AWK_OK && nEnable == 1 && !g_bEnabled && !g_bThreadRunning)
    {
        g_bEnabled = 1;
        g_nRaised = 0;
        g_nPending = 0;
        g_pfnCallback = pfnCallback;
        g_nCallbackParam = nParam;
        g_bThreadRunning = pthread_create(&g_thread, NULL, DeliverEvents, NULL) == 0;
    }
    else if (nStatus == AWK_OK && nEnable == 0 && g_bEnabled)
    {
        g_bEnabled = 0;
        g_nRaised = 0;
        if (WordSwitch("ZORVAN_AWKWARD_CALLBACKS", "late") && g_bThreadRunning)
        {
            /* Returns once the thread is in the callback, not after. */
            g_bLateCall = 1;
            pthread_cond_broadcast(&g_changed);
            while (!g_bInLateCall)
                pthread_cond_wait(&g_changed, &g_lock);
        }
        else
            bJoin = EndThread();
    }
    pthread_mutex_unlock(&g_lock);
    if (bJoin)
        pthread_join(g_thread, NULL);
    Record("ZorvanSetEvent(nHandle=%d, nEvent=%d, nEnable=%d, pfnCallback=%s, nParam=%d) -> "
           "nStatus=%d",
           nHandle, nEvent, nEnable, pfnCallback != NULL ? "<function>" : "NULL", nParam, nStatus);
    *pnStatus = nStatus;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout,
                                                 short *pnStatus)
{
    short nStatus = CheckHandle(nHandle);
    if (nStatus == AWK_OK && (nEvent != AWK_EVENT || nTimeout < 0))
        nStatus = AWK_BAD_ARGUMENT;
    if (nStatus == AWK_OK)
    {
        struct timespec deadline;
        Slowly();
        DeadlineIn(nTimeout, &deadline);
        pthread_mutex_lock(&g_lock);
        while (g_nPending == 0)
            if (pthread_cond_timedwait(&g_changed, &g_lock, &deadline) == ETIMEDOUT)
                break;
        if (g_nPending > 0)
            --g_nPending;
        else
            nStatus = AWK_TIMEOUT;
        pthread_mutex_unlock(&g_lock);
    }
    Record("ZorvanWaitOnEvent(nHandle=%d, nEvent=%d, nTimeout=%d) -> nStatus=%d", nHandle, nEvent,
           nTimeout, nStatus);
    *pnStatus = nStatus;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
{
    short nStatus = CheckHandle(nHandle);
    if (nStatus == AWK_OK && nEvent != AWK_EVENT)
        nStatus = AWK_BAD_ARGUMENT;
    if (nStatus == AWK_OK)
    {
        pthread_mutex_lock(&g_lock);
        g_nPending = 0;
        pthread_mutex_unlock(&g_lock);
    }
    Record("ZorvanDiscardEvents(nHandle=%d, nEvent=%d) -> nStatus=%d", nHandle, nEvent, nStatus);
    *pnStatus = nStatus;
    return 0;
}

AWKWARD_EXPORT int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue,
                                                             short *pnStatus)
{
    short nStatus = CheckHandle(nHandle);
    if (nStatus == AWK_OK && (nValue < 0 || nValue > 255))
        nStatus = AWK_BAD_ARGUMENT;
    Record("ZorvanSetExpansionBoardBypass(nHandle=%d, nValue=%d) -> nStatus=%d", nHandle, nValue,
           nStatus);
    *pnStatus = nStatus;
    return 0;
}
