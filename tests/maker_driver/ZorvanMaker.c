/*
 * ZorvanMaker.c - a stand-in for the board maker's ZORVAN library, in
 * plain C, for building and testing the program the way it is used with a
 * real board's driver.
 *
 * It declares the 17 functions and the callback type itself, from the
 * interface description, and shares no code with the simulated board or
 * the program, so that it meets the program only at the binary boundary:
 * - every 16-bit value (slot, handle, status code) must arrive
 *   sign-extended in its 32-bit argument; one that does not fails with
 *   MAKER_NOT_SIGN_EXTENDED. The handle is -2, so a caller that widens it
 *   without its sign passes 65534;
 * - out-parameters are written through 16-bit (or 32-bit word) pointers
 *   only, and not at all by a failing call;
 * - the event callback is called on a thread of the library's own, with
 *   the library's calling convention MAKER_CALL (empty: the compiler's
 *   default; a 32-bit Windows build may set __stdcall).
 *
 * Fixed answers: one board of type 3 behind every slot, which the summary
 * names as it reads it through the library's own exported
 * ZorvanGetBoardType; loads into the volatile configuration complete at
 * once (percent 100), loads into the EEPROM are refused with
 * MAKER_EEPROM_REFUSED; reads of register or memory space give a counting
 * pattern by address (the word at byte offset o reads o / 4), so the
 * program's DMA tests compare equal; writes are accepted and dropped,
 * except that writing 1 to register 0x3EC raises event 1 while it is
 * enabled.
 *
 * Switches, read at every call, for the habits of other vendors'
 * libraries:
 * - ZORVAN_MAKER_TEXT=TEXT: the summary and every error text are TEXT,
 *   byte for byte (a vendor's own bytes: a trailing CR LF, terminal
 *   control sequences), within the size the call is told;
 * - ZORVAN_MAKER_TEXTS=N: ZorvanGetBoardSummary and ZorvanGetErrorString
 *   write a text of N bytes (the digits 0 to 9 over and over) and its
 *   NUL, whatever size they are told: a library that ignores the size
 *   (N from 1 to MAKER_PAST_SIZE_MAX);
 * - ZORVAN_MAKER_TEXTS=none: they answer success and write nothing;
 * - ZORVAN_MAKER_BUFFERS=stderr: each of the two says on standard error,
 *   in one line, what the buffer it was handed held, so that a run shows
 *   whether it was cleared:
 *     ZORVAN stand-in: ZorvanGetBoardSummary was handed 512 bytes, all 0
 *     ZORVAN stand-in: ZorvanGetErrorString was handed 128 bytes holding "..."
 *   (the text up to its NUL within those bytes, control and non-ASCII
 *   bytes as \xHH);
 * - ZORVAN_MAKER_EVENTS=none: the pulse register raises no event, as a
 *   board whose design has no interrupt does: every wait times out.
 */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600 /* condition variables, one-time initialisation */
#endif
#include <windows.h>
#define MAKER_EXPORT __declspec(dllexport)
#else
#include <errno.h>
#include <pthread.h>
#include <time.h>
#define MAKER_EXPORT __attribute__((visibility("default")))
#endif

#ifndef MAKER_CALL
#define MAKER_CALL
#endif

typedef int(MAKER_CALL *MAKER_CALLBACK)(int nArg1, int nArg2, int nArg3);

/* Statuses: large negative 16-bit values, so that a status cut to 8 bits
   or widened without its sign reads differently. */
enum
{
    MAKER_OK = 0,
    MAKER_NOT_SIGN_EXTENDED = -1001,
    MAKER_BAD_HANDLE = -1002,
    MAKER_BAD_ARGUMENT = -1003,
    MAKER_TIMEOUT = -1005,
    MAKER_EEPROM_REFUSED = -30000
};

#define MAKER_HANDLE (-2)
#define MAKER_BOARD_TYPE 3
#define MAKER_EVENT 1
#define MAKER_PULSE_REGISTER 0x3EC
#define MAKER_TEXT_MAX 128
/* The longest text ZORVAN_MAKER_TEXTS writes past the size it is told:
   within the room the program gives past it. */
#define MAKER_PAST_SIZE_MAX 4000

/* The value of the switch szName, or NULL when it is unset or empty. */
static const char *Switch(const char *szName)
{
    const char *szValue = getenv(szName);
    return szValue != NULL && *szValue != '\0' ? szValue : NULL;
}

/* Whether the switch szName is set to szValue. */
static int SwitchIs(const char *szName, const char *szValue)
{
    const char *szSet = Switch(szName);
    return szSet != NULL && strcmp(szSet, szValue) == 0;
}

/* The most recent failure's text, for ZorvanGetErrorString. The program
   makes its calls from one thread; the event thread never fails. */
static short g_nLastStatus = MAKER_OK;
static char g_szLastText[MAKER_TEXT_MAX];

static void SetStatus(short *pnStatus, int nStatus, const char *szText)
{
    if (nStatus != MAKER_OK)
    {
        g_nLastStatus = (short)nStatus;
        snprintf(g_szLastText, sizeof g_szLastText, "%s", szText);
    }
    *pnStatus = (short)nStatus;
}

/* A 16-bit value passed sign-extended lies in the range of short. */
static int IsSignExtended(int nValue)
{
    return nValue >= -32768 && nValue <= 32767;
}

/* Checks the status pointer and a 16-bit argument; 0 when the call may
   go on. */
static int CheckSixteenBits(const char *szWhat, int nValue, short *pnStatus)
{
    char szText[MAKER_TEXT_MAX];
    if (pnStatus == NULL)
        return -1;
    if (!IsSignExtended(nValue))
    {
        snprintf(szText, sizeof szText, "%s %d is not a 16-bit value passed sign-extended", szWhat,
                 nValue);
        SetStatus(pnStatus, MAKER_NOT_SIGN_EXTENDED, szText);
        return -1;
    }
    return 0;
}

/* Checks the status pointer and the handle; 0 when the call may go on. */
static int CheckCall(int nHandle, short *pnStatus)
{
    char szText[MAKER_TEXT_MAX];
    if (CheckSixteenBits("Handle", nHandle, pnStatus) != 0)
        return -1;
    if (nHandle != MAKER_HANDLE)
    {
        snprintf(szText, sizeof szText, "Handle %d was not given by ZorvanInitialize", nHandle);
        SetStatus(pnStatus, MAKER_BAD_HANDLE, szText);
        return -1;
    }
    return 0;
}

static int Succeed(short *pnStatus)
{
    SetStatus(pnStatus, MAKER_OK, NULL);
    return 0;
}

/* Fails the call; returns -1 for the caller to pass on. */
static int Refuse(short *pnStatus, const char *szWhat, int nValue)
{
    char szText[MAKER_TEXT_MAX];
    snprintf(szText, sizeof szText, "Bad argument: %s %d", szWhat, nValue);
    SetStatus(pnStatus, MAKER_BAD_ARGUMENT, szText);
    return -1;
}

/* Offset, width and count of one access: 0 when they are acceptable. */
static int CheckAccess(int nOffset, int nWidth, int nCount, const void *pvData, short *pnStatus)
{
    if (nOffset < 0 || nOffset % 4 != 0)
        return Refuse(pnStatus, "offset", nOffset);
    if (nWidth != 4)
        return Refuse(pnStatus, "width", nWidth);
    if (nCount < 0)
        return Refuse(pnStatus, "count", nCount);
    if (nCount > 0 && pvData == NULL)
        return Refuse(pnStatus, "null buffer for count", nCount);
    return 0;
}

static void FillPattern(int nOffset, uint32_t *padwData, int nCount)
{
    int i;
    for (i = 0; i < nCount; ++i)
        padwData[i] = (uint32_t)(nOffset / 4) + (uint32_t)i;
}

/* ---- Event 1: one thread of the library's own delivers each event ---- */

#if defined(_WIN32)
static CRITICAL_SECTION g_lock;
static CONDITION_VARIABLE g_changed;
static HANDLE g_hThread;
static INIT_ONCE g_initOnce = INIT_ONCE_STATIC_INIT;

static BOOL CALLBACK InitLock(PINIT_ONCE pInit, PVOID pvParam, PVOID *ppvContext)
{
    (void)pInit;
    (void)pvParam;
    (void)ppvContext;
    InitializeCriticalSection(&g_lock);
    InitializeConditionVariable(&g_changed);
    return TRUE;
}
static void Lock(void)
{
    InitOnceExecuteOnce(&g_initOnce, InitLock, NULL, NULL);
    EnterCriticalSection(&g_lock);
}
static void Unlock(void)
{
    LeaveCriticalSection(&g_lock);
}
static void Signal(void)
{
    WakeAllConditionVariable(&g_changed);
}
static void WaitChange(void)
{
    SleepConditionVariableCS(&g_changed, &g_lock, INFINITE);
}
/* Waits, locked, until bReady says yes or nMs milliseconds have passed. */
static void WaitUntil(int (*bReady)(void), unsigned int nMs)
{
    ULONGLONG nEnd = GetTickCount64() + nMs;
    ULONGLONG nNow;
    while (!bReady() && (nNow = GetTickCount64()) < nEnd)
        SleepConditionVariableCS(&g_changed, &g_lock, (DWORD)(nEnd - nNow));
}
#else
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed;
static pthread_once_t g_initOnce = PTHREAD_ONCE_INIT;
static pthread_t g_thread;

/* The waits are timed by the monotonic clock, which a change of the
   system time does not move. */
static void InitCondition(void)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&g_changed, &attr);
    pthread_condattr_destroy(&attr);
}
static void Lock(void)
{
    pthread_once(&g_initOnce, InitCondition);
    pthread_mutex_lock(&g_lock);
}
static void Unlock(void)
{
    pthread_mutex_unlock(&g_lock);
}
static void Signal(void)
{
    pthread_cond_broadcast(&g_changed);
}
static void WaitChange(void)
{
    pthread_cond_wait(&g_changed, &g_lock);
}
static void WaitUntil(int (*bReady)(void), unsigned int nMs)
{
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += (time_t)(nMs / 1000);
    deadline.tv_nsec += (long)(nMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (!bReady())
        if (pthread_cond_timedwait(&g_changed, &g_lock, &deadline) == ETIMEDOUT)
            break;
}
#endif

/* Guarded by the lock. */
static int g_bEnabled;
static int g_bStopping;
static MAKER_CALLBACK g_pfnCallback;
static int g_nCallbackParam;
static int g_nRaised;  /* raised, not yet delivered to the callback */
static int g_nPending; /* delivered, not yet taken by a wait */
static uint32_t g_dwPulseRegister;

static int IsEventPending(void)
{
    return g_nPending > 0;
}

static void DeliverEvents(void)
{
    Lock();
    for (;;)
    {
        while (g_nRaised == 0 && !g_bStopping)
            WaitChange();
        if (g_nRaised == 0)
            break;
        --g_nRaised;
        {
            MAKER_CALLBACK pfnCallback = g_pfnCallback;
            int nParam = g_nCallbackParam;
            Unlock();
            if (pfnCallback != NULL)
                pfnCallback(MAKER_HANDLE, MAKER_EVENT, nParam);
            Lock();
        }
        ++g_nPending;
        Signal();
    }
    Unlock();
}

#if defined(_WIN32)
static DWORD WINAPI EventThread(LPVOID pvUnused)
{
    (void)pvUnused;
    DeliverEvents();
    return 0;
}
static int StartEventThread(void)
{
    g_hThread = CreateThread(NULL, 0, EventThread, NULL, 0, NULL);
    return g_hThread != NULL ? 0 : -1;
}
static void JoinEventThread(void)
{
    WaitForSingleObject(g_hThread, INFINITE);
    CloseHandle(g_hThread);
}
#else
static void *EventThread(void *pvUnused)
{
    (void)pvUnused;
    DeliverEvents();
    return NULL;
}
static int StartEventThread(void)
{
    return pthread_create(&g_thread, NULL, EventThread, NULL) == 0 ? 0 : -1;
}
static void JoinEventThread(void)
{
    pthread_join(g_thread, NULL);
}
#endif

/* A write of 1 where 0 was raises the event, as the user FPGA design's
   interrupt register does. */
static void WritePulseRegister(uint32_t dwValue)
{
    int bRaises = !SwitchIs("ZORVAN_MAKER_EVENTS", "none");
    Lock();
    if (g_dwPulseRegister == 0 && dwValue == 1 && g_bEnabled && bRaises)
    {
        ++g_nRaised;
        Signal();
    }
    g_dwPulseRegister = dwValue;
    Unlock();
}

/* A recording build (MAKER_RECORD_FILE, a path given when it is built)
   appends the name of every function called to that file, so that a run
   can show that no call reached the library. A build that cannot record
   stops the process rather than seem to have been left alone. */
#if defined(MAKER_RECORD_FILE)
static void RecordCall(const char *szFunction)
{
    FILE *pFile = fopen(MAKER_RECORD_FILE, "a");
    if (pFile == NULL || fprintf(pFile, "%s\n", szFunction) < 0 || fclose(pFile) != 0)
        abort();
}
#define RECORD_CALL() RecordCall(__func__)
#else
#define RECORD_CALL() ((void)0)
#endif

/* ---- The 17 functions ---- */

MAKER_EXPORT int MAKER_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus)
{
    RECORD_CALL();
    if (CheckSixteenBits("Slot", nSlot, pnStatus) != 0)
        return -1;
    if (pnHandle == NULL)
        return Refuse(pnStatus, "null handle pointer for slot", nSlot);
    *pnHandle = MAKER_HANDLE;
    return Succeed(pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName, int nMode,
                                       short *pnStatus)
{
    RECORD_CALL();
    if (CheckCall(nHandle, pnStatus) != 0)
        return -1;
    if (szFileName == NULL)
        return Refuse(pnStatus, "null file name for target", nTarget);
    if (nMode != 1)
        return Refuse(pnStatus, "load mode", nMode);
    if (nTarget == 1)
    {
        SetStatus(pnStatus, MAKER_EEPROM_REFUSED, "The stand-in driver keeps no EEPROM");
        return 0;
    }
    if (nTarget != 0)
        return Refuse(pnStatus, "load target", nTarget);
    return Succeed(pnStatus);
}

/* One 16-bit answer through an out-parameter. */
static int AnswerShort(int nHandle, short *pnOut, short nValue, const char *szWhat, short *pnStatus)
{
    if (CheckCall(nHandle, pnStatus) != 0)
        return -1;
    if (pnOut == NULL)
        return Refuse(pnStatus, szWhat, nHandle);
    *pnOut = nValue;
    return Succeed(pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
{
    RECORD_CALL();
    return AnswerShort(nHandle, pnPercent, 100, "null percent pointer for handle", pnStatus);
}

static int ReadWord(int nHandle, int nOffset, uint32_t *pdwData, int nSize, short *pnStatus)
{
    if (CheckCall(nHandle, pnStatus) != 0 || CheckAccess(nOffset, nSize, 1, pdwData, pnStatus) != 0)
        return -1;
    FillPattern(nOffset, pdwData, 1);
    return Succeed(pnStatus);
}

static int WriteWords(int nHandle, int nSpace, int nOffset, const uint32_t *padwData, int nWidth,
                      int nCount, short *pnStatus)
{
    if (CheckCall(nHandle, pnStatus) != 0 ||
        CheckAccess(nOffset, nWidth, nCount, padwData, pnStatus) != 0)
        return -1;
    if (nSpace != 1 && nSpace != 2)
        return Refuse(pnStatus, "space", nSpace);
    if (nSpace == 1 && nOffset <= MAKER_PULSE_REGISTER &&
        MAKER_PULSE_REGISTER < (int64_t)nOffset + 4 * (int64_t)nCount)
        WritePulseRegister(padwData[(MAKER_PULSE_REGISTER - nOffset) / 4]);
    return Succeed(pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData,
                                               int nSize, short *pnStatus)
{
    RECORD_CALL();
    return ReadWord(nHandle, nOffset, pdwData, nSize, pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                                             short *pnStatus)
{
    RECORD_CALL();
    return ReadWord(nHandle, nOffset, pdwData, nSize, pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanWriteRegister(int nHandle, int nOffset, const uint32_t *pdwData,
                                                int nSize, short *pnStatus)
{
    RECORD_CALL();
    return WriteWords(nHandle, 1, nOffset, pdwData, nSize, 1, pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData,
                                              int nSize, short *pnStatus)
{
    RECORD_CALL();
    return WriteWords(nHandle, 2, nOffset, pdwData, nSize, 1, pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset,
                                        const uint32_t *padwData, int nWidth, int nCount,
                                        short *pnStatus)
{
    RECORD_CALL();
    return WriteWords(nHandle, nSpace, nOffset, padwData, nWidth, nCount, pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanRead(int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                                       int nWidth, int nCount, short *pnStatus)
{
    RECORD_CALL();
    if (CheckCall(nHandle, pnStatus) != 0 ||
        CheckAccess(nOffset, nWidth, nCount, padwData, pnStatus) != 0)
        return -1;
    if (nSpace != 1 && nSpace != 2)
        return Refuse(pnStatus, "space", nSpace);
    FillPattern(nOffset, padwData, nCount);
    return Succeed(pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanDmaTransfer(int nHandle, int nDirection, uint32_t *padwData,
                                              int nWidth, int nCount, int nReserved1,
                                              int nReserved2, short *pnStatus)
{
    RECORD_CALL();
    if (CheckCall(nHandle, pnStatus) != 0 ||
        CheckAccess(0, nWidth, nCount, padwData, pnStatus) != 0)
        return -1;
    if (nDirection != 0 && nDirection != 1)
        return Refuse(pnStatus, "DMA direction", nDirection);
    if (nReserved1 != 0 || nReserved2 != 0)
        return Refuse(pnStatus, "reserved DMA argument", nReserved1 != 0 ? nReserved1 : nReserved2);
    if (nDirection == 0)
        FillPattern(0, padwData, nCount);
    return Succeed(pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus)
{
    RECORD_CALL();
    return AnswerShort(nHandle, pnBoardType, MAKER_BOARD_TYPE, "null board type pointer for handle",
                       pnStatus);
}

/* ZORVAN_MAKER_BUFFERS=stderr: one line on what the buffer szFunction
   was handed held, all of its nSize bytes 0 or a text. */
static void ReportBuffer(const char *szFunction, const char *szBuffer, int nSize)
{
    char szLine[MAKER_TEXT_MAX * 4 + 128];
    int nAt, n;
    if (!SwitchIs("ZORVAN_MAKER_BUFFERS", "stderr"))
        return;
    for (n = 0; n < nSize && szBuffer[n] == '\0'; ++n)
    {
    }
    if (n == nSize)
    {
        fprintf(stderr, "ZORVAN stand-in: %s was handed %d bytes, all 0\n", szFunction, nSize);
        fflush(stderr);
        return;
    }
    nAt = snprintf(szLine, sizeof szLine, "ZORVAN stand-in: %s was handed %d bytes holding \"",
                   szFunction, nSize);
    for (n = 0; n < nSize && n < MAKER_TEXT_MAX && szBuffer[n] != '\0'; ++n)
    {
        unsigned char c = (unsigned char)szBuffer[n];
        if (c >= 0x20 && c < 0x7F)
            szLine[nAt++] = (char)c;
        else
            nAt += snprintf(szLine + nAt, sizeof szLine - (size_t)nAt, "\\x%02X", c);
    }
    fprintf(stderr, "%.*s\"\n", nAt, szLine);
    fflush(stderr);
}

/* Copies szText into a buffer of nSize bytes, NUL included, or writes
   what ZORVAN_MAKER_TEXTS says instead. */
static int WriteText(const char *szFunction, const char *szText, char *szBuffer, int nSize,
                     short *pnStatus)
{
    const char *szTexts = Switch("ZORVAN_MAKER_TEXTS");
    size_t nCopy;
    if (szBuffer == NULL || nSize <= 0)
        return Refuse(pnStatus, "text buffer of size", nSize);
    ReportBuffer(szFunction, szBuffer, nSize);
    if (szTexts != NULL && strcmp(szTexts, "none") == 0)
        return Succeed(pnStatus);
    if (szTexts != NULL)
    {
        long nBytes = strtol(szTexts, NULL, 10), n;
        if (nBytes < 1 || nBytes > MAKER_PAST_SIZE_MAX)
            return Refuse(pnStatus, "ZORVAN_MAKER_TEXTS of bytes", (int)nBytes);
        for (n = 0; n < nBytes; ++n)
            szBuffer[n] = (char)('0' + n % 10);
        szBuffer[nBytes] = '\0';
        return Succeed(pnStatus);
    }
    if (Switch("ZORVAN_MAKER_TEXT") != NULL)
        szText = Switch("ZORVAN_MAKER_TEXT");
    nCopy = strlen(szText);
    if (nCopy > (size_t)nSize - 1)
        nCopy = (size_t)nSize - 1;
    memcpy(szBuffer, szText, nCopy);
    szBuffer[nCopy] = '\0';
    return Succeed(pnStatus);
}

/* The summary's board type, asked of the library's own exported
   ZorvanGetBoardType, as vendors' libraries do: on Linux the loader may
   bind that call to a library loaded before this one, such as the tracing
   library, which must pass it on without tracing it. */
static int SummaryBoardType(int nHandle)
{
    short nBoardType = -1, nStatus = MAKER_OK;
    ZorvanGetBoardType(nHandle, &nBoardType, &nStatus);
    return nStatus == MAKER_OK ? nBoardType : -1;
}

MAKER_EXPORT int MAKER_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                  short *pnStatus)
{
    char szText[MAKER_TEXT_MAX];
    RECORD_CALL();
    if (CheckCall(nHandle, pnStatus) != 0)
        return -1;
    snprintf(szText, sizeof szText, "Stand-in maker's driver, board type %d, handle -2",
             SummaryBoardType(nHandle));
    return WriteText(__func__, szText, szSummary, nSize, pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                 short *pnStatus)
{
    RECORD_CALL();
    char szText[MAKER_TEXT_MAX];
    if (pnStatus == NULL)
        return -1;
    if (!IsSignExtended(nError))
    {
        /* Not recorded: the text of the failure being explained stays. */
        *pnStatus = MAKER_NOT_SIGN_EXTENDED;
        return -1;
    }
    if (nError == g_nLastStatus && nError != MAKER_OK)
        snprintf(szText, sizeof szText, "%s", g_szLastText);
    else
        snprintf(szText, sizeof szText, "Stand-in driver status %d", nError);
    return WriteText(__func__, szText, szError, nSize, pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                           MAKER_CALLBACK pfnCallback, int nParam, short *pnStatus)
{
    RECORD_CALL();
    int bJoin = 0;
    if (CheckCall(nHandle, pnStatus) != 0)
        return -1;
    if (nEvent != MAKER_EVENT)
        return Refuse(pnStatus, "event", nEvent);
    if (nEnable != 0 && nEnable != 1)
        return Refuse(pnStatus, "enable", nEnable);

    Lock();
    if (nEnable == 1 && !g_bEnabled)
    {
        g_bStopping = 0;
        g_nRaised = 0;
        g_nPending = 0;
        if (StartEventThread() != 0)
        {
            Unlock();
            return Refuse(pnStatus, "event thread not started for event", nEvent);
        }
        g_bEnabled = 1;
    }
    else if (nEnable == 0 && g_bEnabled)
    {
        /* Events raised but not delivered are dropped: once this call
           returns no callback runs any more. */
        g_bEnabled = 0;
        g_bStopping = 1;
        g_nRaised = 0;
        Signal();
        bJoin = 1;
    }
    g_pfnCallback = nEnable == 1 ? pfnCallback : NULL;
    g_nCallbackParam = nParam;
    Unlock();
    if (bJoin)
        JoinEventThread();
    return Succeed(pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout,
                                              short *pnStatus)
{
    RECORD_CALL();
    char szText[MAKER_TEXT_MAX];
    int bCame;
    if (CheckCall(nHandle, pnStatus) != 0)
        return -1;
    if (nEvent != MAKER_EVENT)
        return Refuse(pnStatus, "event", nEvent);
    if (nTimeout < 0)
        return Refuse(pnStatus, "time-out", nTimeout);

    Lock();
    WaitUntil(IsEventPending, (unsigned int)nTimeout);
    bCame = IsEventPending();
    if (bCame)
        --g_nPending;
    Unlock();
    if (!bCame)
    {
        snprintf(szText, sizeof szText, "No event %d within %d ms", nEvent, nTimeout);
        SetStatus(pnStatus, MAKER_TIMEOUT, szText);
        return 0;
    }
    return Succeed(pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
{
    RECORD_CALL();
    if (CheckCall(nHandle, pnStatus) != 0)
        return -1;
    if (nEvent != MAKER_EVENT)
        return Refuse(pnStatus, "event", nEvent);
    Lock();
    g_nPending = 0;
    Unlock();
    return Succeed(pnStatus);
}

MAKER_EXPORT int MAKER_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue, short *pnStatus)
{
    RECORD_CALL();
    if (CheckCall(nHandle, pnStatus) != 0)
        return -1;
    if (nValue < 0 || nValue > 255)
        return Refuse(pnStatus, "bypass value", nValue);
    return Succeed(pnStatus);
}
