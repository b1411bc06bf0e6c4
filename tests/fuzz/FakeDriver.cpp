/*
 * FakeDriver.cpp - the 17 driver functions for the fuzz target, in
 * process and without pauses.
 *
 * The board is chosen by the slot, so that the fuzzer reaches every path
 * from the command line alone: slots 0 to 63 hold a board whose type is
 * given by slot % 6 (3, 1, 2, 3, 4, 0; type 0 is one the program does not
 * know), other slots are empty (status -1, no handle written; the later
 * calls then meet handle 0 and answer -2). The memory holds 4096 words: a
 * longer block fails with -6 after the DMA buffers were taken. Block data
 * is kept, so the DMA tests compare equal, except on slot 9, whose reads
 * deliver word 3 inverted. Load progress rises by 1 + (length of the file
 * name % 50) per query; an empty name fails to open (-9), a name starting
 * with '~' jumps to 101 and one starting with '=' stalls at 30. Waits
 * succeed while the event is enabled, and on odd slots also call the
 * callback, as a driver that does both would; on slots 48 to 63 the board
 * falls silent after four waits, which then time out.
 *
 * Arguments that the program must never pass (null pointers, widths and
 * sizes other than the fixed ones, negative counts) abort the fuzzer.
 */
#include "FakeDriver.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "Zorvan.h"

namespace
{

// Both sizes count words, while the driver's offsets count bytes, so the highest valid offsets are
// 4 * 1023 = 4092 for the registers and 4 * 4095 = 16380 for the memory.
const int MEMORY_WORDS = 4096;
const int REGISTER_WORDS = 1024;
const int MAX_SLOT = 64;
const short ST_NO_BOARD = -1;
const short ST_BAD_HANDLE = -2;
const short ST_BAD_OFFSET = -6;
const short ST_FILE_ERROR = -9;
const short ST_NO_LOAD = -11;
const short ST_TIMEOUT = -13;
const short ST_BAD_ARGUMENT = -18;
// The handle must differ from 0, the value that a caller still holds after a failed open;
// otherwise Open could not tell the two apart.
const short HANDLE = 1;

struct FakeBoard
{
    // -1 means that no board is open. Open tests this as well as the handle, so handle 1 is
    // refused until ZorvanInitialize has succeeded.
    int nSlot = -1;
    short nType = 0;
    uint32_t adwRegisters[REGISTER_WORDS];
    uint32_t adwMemory[MEMORY_WORDS];
    // Set by a successful ZorvanLoad and cleared only by FakeDriverReset, so status queries after
    // the end of a load keep answering instead of failing with -11.
    bool bLoading = false;
    short nPercent = 0;
    short nStep = 1;
    // First character of the file name, from which ZorvanLoadStatus picks the course of the
    // progress.
    char cLoadKind = 0;
    bool bEventEnabled = false;
    ZORVAN_EVENT_CALLBACK pfnCallback = nullptr;
    int nParam = 0;
    // Counts waits only on slots 48 and up, and only while the event is enabled; see the condition
    // in ZorvanWaitOnEvent.
    int nWaits = 0;
};

FakeBoard g_board;

// Ends in abort, which libFuzzer reports as a crash. It never returns, so code after a failed
// Require need not handle the bad argument.
[[noreturn]] void Contract(const char *szFunction, const char *szWhat)
{
    fprintf(stderr, "fake driver: %s called with %s\n", szFunction, szWhat);
    abort();
}

void Require(bool bHolds, const char *szFunction, const char *szWhat)
{
    if (!bHolds)
        Contract(szFunction, szWhat);
}

/* Status pointer and handle; false (and *pnStatus set) when the handle is
   not the open board's. */
bool Open(const char *szFunction, int nHandle, short *pnStatus)
{
    // The status pointer has to be checked first, because the refusal below writes through it.
    Require(pnStatus != nullptr, szFunction, "a null status pointer");
    if (nHandle != HANDLE || g_board.nSlot < 0)
    {
        *pnStatus = ST_BAD_HANDLE;
        // Callers return at once on false, so argument checks placed after Open are not reached
        // with a bad handle: such a call answers -2 and does not abort.
        return false;
    }
    return true;
}

/* Word range of a space; false (and *pnStatus set) when it is outside. */
bool InRange(int nOffset, int nCount, int nWords, short *pnStatus)
{
    // The count is compared with the words left after the offset, which avoids adding two large
    // numbers. With 1024 registers and offset 4092, 1024 - 1023 = 1 word is left: a count of 1
    // passes and 2 fails. An offset beyond the end makes the remainder negative, so even a count
    // of 0 fails there.
    if (nOffset < 0 || nOffset % 4 != 0 || nCount > nWords - nOffset / 4)
    {
        *pnStatus = ST_BAD_OFFSET;
        return false;
    }
    return true;
}

uint32_t *Space(int nSpace, int *pnWords)
{
    *pnWords = nSpace == 1 ? REGISTER_WORDS : MEMORY_WORDS;
    // Any space other than 1 means the memory. Block rejects other numbers beforehand, and the
    // callers of Word pass a fixed 1 or 2.
    return nSpace == 1 ? g_board.adwRegisters : g_board.adwMemory;
}

void Deliver(uint32_t *padwData, const uint32_t *padwFrom, int nCount)
{
    memcpy(padwData, padwFrom, (size_t)nCount * sizeof(uint32_t));
    // Only the caller's copy is altered, so the stored word stays correct. Index 3 counts from the
    // start of the block, whatever its offset; blocks of up to three words arrive unchanged, as do
    // single-word reads, which go through Word.
    if (g_board.nSlot == 9 && nCount > 3)
        padwData[3] = ~padwData[3];
}

// Shared by the block and DMA calls. Callers pass exactly one of padwIn and padwOut, and the one
// that is not null sets the direction. On a failure neither the space nor the caller's buffer is
// touched, only the status.
void Block(const char *szFunction, int nHandle, int nSpace, int nOffset, const uint32_t *padwIn,
           uint32_t *padwOut, int nWidth, int nCount, short *pnStatus)
{
    if (!Open(szFunction, nHandle, pnStatus))
        return;
    Require(nSpace == 1 || nSpace == 2, szFunction, "a space other than 1 and 2");
    Require(nWidth == 4, szFunction, "a width other than 4");
    Require(nCount >= 0, szFunction, "a negative count");
    Require((padwIn ? padwIn : padwOut) != nullptr, szFunction, "a null buffer");
    int nWords = 0;
    uint32_t *padwSpace = Space(nSpace, &nWords);
    if (!InRange(nOffset, nCount, nWords, pnStatus))
        return;
    if (padwIn)
        memcpy(padwSpace + nOffset / 4, padwIn, (size_t)nCount * sizeof(uint32_t));
    else
        Deliver(padwOut, padwSpace + nOffset / 4, nCount);
    *pnStatus = 0;
}

// Shared by the four single-word calls, for which pdwData is the destination of a read and the
// source of a write.
void Word(const char *szFunction, int nHandle, int nSpace, int nOffset, uint32_t *pdwData,
          int nSize, short *pnStatus)
{
    if (!Open(szFunction, nHandle, pnStatus))
        return;
    Require(pdwData != nullptr, szFunction, "a null word pointer");
    Require(nSize == 4, szFunction, "a word size other than 4");
    int nWords = 0;
    uint32_t *padwSpace = Space(nSpace, &nWords);
    if (!InRange(nOffset, 1, nWords, pnStatus))
        return;
    // The direction comes from the function's name, so the name passed in is more than message
    // text: a reading function must have "Read" in it, and a writing one must not.
    if (strstr(szFunction, "Read"))
        *pdwData = padwSpace[nOffset / 4];
    else
        padwSpace[nOffset / 4] = *pdwData;
    *pnStatus = 0;
}

void Text(const char *szText, char *szBuffer, int nSize)
{
    // The text is cut to nSize - 1 characters and terminated. Going through "%s" keeps a percent
    // sign in it from being taken as a format.
    snprintf(szBuffer, (size_t)nSize, "%s", szText);
}

} // namespace

void FakeDriverReset()
{
    // This also puts the slot back to -1 and the wait count to 0, so a handle from an earlier run
    // is refused and each input behaves the same whatever ran before it.
    g_board = FakeBoard();
    memset(g_board.adwRegisters, 0, sizeof g_board.adwRegisters);
    memset(g_board.adwMemory, 0, sizeof g_board.adwMemory);
}

void FakeErrorText(int nStatus, char *szText, int nSize)
{
    // Needs neither a board nor a known status: -6 gives "Fake driver status -6", and any other
    // number is put in the same way.
    snprintf(szText, (size_t)nSize, "Fake driver status %d", nStatus);
}

/* C linkage comes from the declarations in Zorvan.h. */

int ZORVAN_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus)
{
    // Like all the driver functions here, this one returns 0 whatever happens; the outcome is in
    // *pnStatus alone.
    Require(pnStatus != nullptr && pnHandle != nullptr, "ZorvanInitialize", "a null pointer");
    // Slots 64 to 32767 are legal and merely empty, while values outside the positive 16-bit range
    // abort.
    Require(nSlot >= 0 && nSlot <= 0x7FFF, "ZorvanInitialize", "a negative slot");
    static const short anTypes[] = {3, 1, 2, 3, 4, 0};
    if (nSlot >= MAX_SLOT)
    {
        *pnStatus = ST_NO_BOARD;
        return 0;
    }
    // Only the slot and type are set. Memory, event and load state carry over from an earlier open
    // unless FakeDriverReset came between.
    g_board.nSlot = nSlot;
    g_board.nType = anTypes[nSlot % 6];
    *pnHandle = HANDLE;
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName, int nMode,
                           short *pnStatus)
{
    if (!Open("ZorvanLoad", nHandle, pnStatus))
        return 0;
    Require(szFileName != nullptr, "ZorvanLoad", "a null file name");
    Require(nTarget == 0 || nTarget == 1, "ZorvanLoad", "a target other than 0 and 1");
    Require(nMode == 1, "ZorvanLoad", "a mode other than 1");
    // An empty name fails before any load state changes, so a load already begun keeps its
    // progress.
    if (*szFileName == '\0')
    {
        *pnStatus = ST_FILE_ERROR;
        return 0;
    }
    g_board.bLoading = true;
    g_board.nPercent = 0;
    // The step lies between 1 and 50. A name of 12 characters gives 13, which reaches 91 after
    // seven queries and 100 at the eighth; 49 characters give 50 and need two queries, 50
    // characters give 1 and need a hundred.
    g_board.nStep = (short)(1 + strlen(szFileName) % 50);
    g_board.cLoadKind = *szFileName;
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
{
    if (!Open("ZorvanLoadStatus", nHandle, pnStatus))
        return 0;
    Require(pnPercent != nullptr, "ZorvanLoadStatus", "a null percentage pointer");
    if (!g_board.bLoading)
    {
        *pnStatus = ST_NO_LOAD;
        return 0;
    }
    // A '=' name answers 30 on every query and never finishes. A '~' name makes one ordinary step
    // first, because the percentage is still 0 then, and answers 101 from the second query on.
    // Other names stop at 100.
    if (g_board.cLoadKind == '=')
        g_board.nPercent = 30;
    else if (g_board.cLoadKind == '~' && g_board.nPercent > 0)
        g_board.nPercent = 101;
    else
        g_board.nPercent = (short)std::min(100, g_board.nPercent + g_board.nStep);
    *pnPercent = g_board.nPercent;
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                                   short *pnStatus)
{
    Word("ZorvanReadRegister", nHandle, 1, nOffset, pdwData, nSize, pnStatus);
    return 0;
}

int ZORVAN_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                                 short *pnStatus)
{
    Word("ZorvanReadMemory", nHandle, 2, nOffset, pdwData, nSize, pnStatus);
    return 0;
}

int ZORVAN_CALL ZorvanWriteRegister(int nHandle, int nOffset, const uint32_t *pdwData, int nSize,
                                    short *pnStatus)
{
    Require(pdwData != nullptr, "ZorvanWriteRegister", "a null word pointer");
    // Word takes a writable pointer because it also serves reads, so it gets a copy and the
    // caller's const word stays out of its reach. The null check has to precede this read.
    uint32_t dwData = *pdwData;
    Word("ZorvanWriteRegister", nHandle, 1, nOffset, &dwData, nSize, pnStatus);
    return 0;
}

int ZORVAN_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData, int nSize,
                                  short *pnStatus)
{
    Require(pdwData != nullptr, "ZorvanWriteMemory", "a null word pointer");
    uint32_t dwData = *pdwData;
    Word("ZorvanWriteMemory", nHandle, 2, nOffset, &dwData, nSize, pnStatus);
    return 0;
}

int ZORVAN_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset, const uint32_t *padwData,
                            int nWidth, int nCount, short *pnStatus)
{
    Require(padwData != nullptr, "ZorvanWrite", "a null buffer");
    Block("ZorvanWrite", nHandle, nSpace, nOffset, padwData, nullptr, nWidth, nCount, pnStatus);
    return 0;
}

int ZORVAN_CALL ZorvanRead(int nHandle, int nSpace, int nOffset, uint32_t *padwData, int nWidth,
                           int nCount, short *pnStatus)
{
    Require(padwData != nullptr, "ZorvanRead", "a null buffer");
    Block("ZorvanRead", nHandle, nSpace, nOffset, nullptr, padwData, nWidth, nCount, pnStatus);
    return 0;
}

int ZORVAN_CALL ZorvanDmaTransfer(int nHandle, int nDirection, uint32_t *padwData, int nWidth,
                                  int nCount, int nReserved1, int nReserved2, short *pnStatus)
{
    Require(nDirection == 0 || nDirection == 1, "ZorvanDmaTransfer", "a bad direction");
    Require(nReserved1 == 0 && nReserved2 == 0, "ZorvanDmaTransfer", "reserved values not 0");
    Require(padwData != nullptr, "ZorvanDmaTransfer", "a null buffer");
    // Direction 1 goes from the caller's buffer to the board, 0 comes back. Both start at offset 0
    // of the memory, so a read returns what the last write left there, and a count of 4097 fails
    // with -6.
    if (nDirection == 1)
        Block("ZorvanDmaTransfer", nHandle, 2, 0, padwData, nullptr, nWidth, nCount, pnStatus);
    else
        Block("ZorvanDmaTransfer", nHandle, 2, 0, nullptr, padwData, nWidth, nCount, pnStatus);
    return 0;
}

int ZORVAN_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus)
{
    if (!Open("ZorvanGetBoardType", nHandle, pnStatus))
        return 0;
    Require(pnBoardType != nullptr, "ZorvanGetBoardType", "a null type pointer");
    *pnBoardType = g_board.nType;
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize, short *pnStatus)
{
    if (!Open("ZorvanGetBoardSummary", nHandle, pnStatus))
        return 0;
    Require(szSummary != nullptr, "ZorvanGetBoardSummary", "a null buffer");
    Require(nSize == 512, "ZorvanGetBoardSummary", "a size other than 512");
    // The longest text, with a two-digit slot, has 31 characters and fits.
    char szText[64];
    snprintf(szText, sizeof szText, "Fake board of type %d in slot %d", (int)g_board.nType,
             g_board.nSlot);
    Text(szText, szSummary, nSize);
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize, short *pnStatus)
{
    // This call takes no handle and so does not pass through Open; it has to check the status
    // pointer itself, and it works after a failed open too.
    Require(pnStatus != nullptr && szError != nullptr, "ZorvanGetErrorString", "a null pointer");
    Require(nSize == 128, "ZorvanGetErrorString", "a size other than 128");
    FakeErrorText(nError, szError, nSize);
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                               ZORVAN_EVENT_CALLBACK pfnCallback, int nParam, short *pnStatus)
{
    if (!Open("ZorvanSetEvent", nHandle, pnStatus))
        return 0;
    Require(nEvent == 1, "ZorvanSetEvent", "an event other than 1");
    Require(nEnable == 0 || nEnable == 1, "ZorvanSetEvent", "an enable value other than 0 and 1");
    // Disabling may pass a null callback, which then replaces the stored one. While the event is
    // enabled the stored callback is not null.
    Require(nEnable == 0 || pfnCallback != nullptr, "ZorvanSetEvent", "no callback to enable");
    g_board.bEventEnabled = nEnable == 1;
    g_board.pfnCallback = pfnCallback;
    g_board.nParam = nParam;
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout, short *pnStatus)
{
    if (!Open("ZorvanWaitOnEvent", nHandle, pnStatus))
        return 0;
    Require(nEvent == 1, "ZorvanWaitOnEvent", "an event other than 1");
    // The time-out is only checked; the call answers at once.
    Require(nTimeout == 1000 || nTimeout == 10000, "ZorvanWaitOnEvent", "an unusual time-out");
    const int SILENT_FROM_SLOT = 48, WAITS_BEFORE_SILENCE = 4;
    // The order of the tests matters: a wait with the event disabled times out without being
    // counted, and slots below 48 never count. On slot 48 the first four enabled waits succeed,
    // and the fifth makes the count 5 and times out.
    if (!g_board.bEventEnabled ||
        (g_board.nSlot >= SILENT_FROM_SLOT && ++g_board.nWaits > WAITS_BEFORE_SILENCE))
    {
        *pnStatus = ST_TIMEOUT;
        return 0;
    }
    // The callback runs on the caller's own thread, before the status is written and the wait
    // returns. A wait that timed out does not get here, so it makes no callback.
    if (g_board.nSlot % 2 == 1 && g_board.pfnCallback)
        g_board.pfnCallback(HANDLE, 1, g_board.nParam);
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
{
    if (!Open("ZorvanDiscardEvents", nHandle, pnStatus))
        return 0;
    // No events are queued on this board, so there is nothing to drop and only the arguments are
    // checked.
    Require(nEvent == 1, "ZorvanDiscardEvents", "an event other than 1");
    *pnStatus = 0;
    return 0;
}

int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue, short *pnStatus)
{
    if (!Open("ZorvanSetExpansionBoardBypass", nHandle, pnStatus))
        return 0;
    // Types 1 and 2 belong to slots whose remainder by 6 is 1 or 2, such as 7 and 8. On types 0
    // and 3 the call itself breaks the contract, while a value outside 0 to 255 is only answered
    // with -18.
    if (g_board.nType != 1 && g_board.nType != 2)
        Contract("ZorvanSetExpansionBoardBypass", "a board of a type without the routing");
    *pnStatus = nValue >= 0 && nValue <= 255 ? 0 : ST_BAD_ARGUMENT;
    return 0;
}
