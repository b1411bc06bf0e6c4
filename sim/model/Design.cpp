/*
 * Design.cpp - the user FPGA design: what the board's two spaces and its
 * DMA engine do under it.
 *
 * Its registers: 0x3EC raises event 1 on a rising edge (0 to 1), 0x3F0 is
 * the DMA start address in board memory, 0x3F4 the mode (1 host to board,
 * 2 board to host, 4 programmed block access) and 0x3F8 the byte count a
 * DMA moves at most. A bus cycle the mode does not serve reads all ones
 * and writes nothing. The single-word calls reach memory through the
 * board's own window, whatever the mode.
 */
#include <string.h>

#include <thread>

#include "SimModel.h"

namespace zsim
{

const int REG_PULSE = 0x3EC;
const int REG_START = 0x3F0;
const int REG_MODE = 0x3F4;
const int REG_BYTES = 0x3F8;
const uint32_t MODE_HOST_TO_BOARD = 1;
const uint32_t MODE_BOARD_TO_HOST = 2;
const uint32_t MODE_PROGRAMMED = 4;
/* ZorvanDmaTransfer's directions. */
const int DMA_BOARD_TO_BUFFER = 0;
const int DMA_BUFFER_TO_BOARD = 1;

static const char *SpaceName(int nSpace)
{
    return nSpace == SPACE_REGISTERS ? "register" : "memory";
}

// Anything but SPACE_REGISTERS counts as memory here, so AccessSpace rejects unknown spaces before
// it gets this far.
static uint64_t SpaceBytes(const Board &board, int nSpace)
{
    return nSpace == SPACE_REGISTERS ? (uint64_t)REGISTER_SPACE_BYTES : MemoryBytes(board);
}

/* Offset and extent of an access of llCount words within a space. */
static short CheckRange(const Board &board, int nSpace, int nOffset, long long llCount)
{
    uint64_t qwSize = SpaceBytes(board, nSpace);
    std::string sSpace = FormatText("the %s space of %s (0x%llx bytes)", SpaceName(nSpace),
                                    Describe(board).c_str(), (unsigned long long)qwSize);
    // Tested before the casts below, where a negative offset would turn into a huge unsigned one.
    if (nOffset < 0)
        return Fail(ZV_BAD_OFFSET, FormatText("Offset %d is outside %s", nOffset, sSpace.c_str()));
    if (nOffset % 4 != 0)
        return Fail(ZV_UNALIGNED, FormatText("Unaligned access of width 4 to %s offset 0x%x",
                                             SpaceName(nSpace), nOffset));
    // An empty access exactly at the end of the space passes; one beyond it is still refused by
    // the next check.
    if ((uint64_t)nOffset >= qwSize && llCount > 0)
        return Fail(ZV_BAD_OFFSET,
                    FormatText("Offset 0x%x is outside %s", nOffset, sSpace.c_str()));
    // The sum is taken in 64 bits and cannot wrap. With 0x4000000 bytes, one word at 0x3fffffc
    // ends exactly at the limit and passes, while two words fail.
    if ((uint64_t)nOffset + (uint64_t)llCount * 4 > qwSize)
        return Fail(ZV_BAD_OFFSET, FormatText("Access of %lld words at offset 0x%x is outside %s",
                                              llCount, nOffset, sSpace.c_str()));
    return ZV_OK;
}

// Must run before a count is turned into bytes, since a negative one would become a huge size.
// Zero is accepted.
static short CheckWords(int nWidth, int nCount)
{
    if (nWidth != 4)
        return Fail(ZV_BAD_WIDTH,
                    FormatText("Width %d is not supported: data words are 4 bytes", nWidth));
    if (nCount < 0)
        return Fail(ZV_BAD_COUNT, FormatText("Negative word count %d", nCount));
    return ZV_OK;
}

/* The pulse register raises event 1 on its rising edge. */
static void WriteRegisters(SimState &st, Board &board, size_t nFirst, const void *pData, int nCount)
{
    // Offsets count bytes and adwRegisters counts words, so 0x3EC is index 251.
    const size_t nPulse = REG_PULSE / 4;
    // Read before the copy, because a block write starting at a lower register may cover this one
    // too. Writing 1 twice raises one event; a 0 must come between for a second.
    uint32_t dwOldPulse = board.adwRegisters[nPulse];
    memcpy(board.adwRegisters + nFirst, pData, (size_t)nCount * 4);
    if (dwOldPulse == 0 && board.adwRegisters[nPulse] == 1)
        SchedulePulse(st, board);
}

short AccessSpace(std::unique_lock<std::mutex> &lk, SimState &st, Board &board, int nSpace,
                  int nOffset, void *pData, const char *szBuffer, int nWidth, int nCount,
                  bool bWrite, bool bWindow)
{
    if (nSpace != SPACE_REGISTERS && nSpace != SPACE_MEMORY)
        return Fail(ZV_BAD_SPACE,
                    FormatText("Unknown address space %d (1 registers, 2 memory)", nSpace));
    short nStatus = CheckWords(nWidth, nCount);
    if (nStatus != ZV_OK)
        return nStatus;
    if (!pData && nCount > 0)
        return Fail(ZV_NULL_POINTER, FormatText("Null data pointer %s", szBuffer));
    nStatus = CheckRange(board, nSpace, nOffset, nCount);
    // An empty access ends here with its arguments checked but no board memory allocated.
    if (nStatus != ZV_OK || nCount == 0)
        return nStatus;
    size_t nBytes = (size_t)nCount * 4;
    size_t nFirst = (size_t)nOffset / 4;

    if (nSpace == SPACE_REGISTERS)
    {
        if (bWrite)
            WriteRegisters(st, board, nFirst, pData, nCount);
        else
            memcpy(pData, board.adwRegisters + nFirst, nBytes);
        return ZV_OK;
    }

    // The mode must equal 4 exactly; a value such as 5 is not served.
    if (!bWindow && board.adwRegisters[REG_MODE / 4] != MODE_PROGRAMMED)
    {
        lk.unlock();
        if (!bWrite)
            memset(pData, 0xFF, nBytes);
        return ZV_OK;
    }
    // Done under the lock so that two first accesses cannot both allocate. A read allocates as
    // well.
    nStatus = EnsureMemory(board);
    if (nStatus != ZV_OK)
        return nStatus;
    uint32_t *pdwMemory = board.pdwMemory + nFirst;
    lk.unlock();
    if (bWrite)
        memcpy(pdwMemory, pData, nBytes);
    else
        memcpy(pData, pdwMemory, nBytes);
    return ZV_OK;
}

short DmaTransfer(std::unique_lock<std::mutex> &lk, Board &board, int nDirection,
                  uint32_t *padwData, int nWidth, int nCount, DmaMoved *pMoved)
{
    if (!g_aModels[board.nModel].bDma)
        return Fail(ZV_NOT_SUPPORTED, FormatText("%s has no DMA engine", Describe(board).c_str()));
    if (nDirection != DMA_BOARD_TO_BUFFER && nDirection != DMA_BUFFER_TO_BOARD)
        return Fail(ZV_BAD_DIRECTION,
                    FormatText("Unknown DMA direction %d (0 board to buffer, 1 buffer to board)",
                               nDirection));
    short nStatus = CheckWords(nWidth, nCount);
    if (nStatus != ZV_OK)
        return nStatus;
    if (!padwData && nCount > 0)
        return Fail(ZV_NULL_POINTER, "Null data pointer padwData");
    size_t nBytes = (size_t)nCount * 4;

    const uint32_t *padwRegisters = board.adwRegisters;
    uint32_t dwMode = padwRegisters[REG_MODE / 4];
    bool bToBuffer = nDirection == DMA_BOARD_TO_BUFFER;
    bool bServed = bToBuffer ? dwMode == MODE_BOARD_TO_HOST : dwMode == MODE_HOST_TO_BOARD;
    if (!bServed)
    {
        /* An unserved transfer moves nothing and takes no time on the
           link. */
        lk.unlock();
        if (bToBuffer && nBytes > 0)
            memset(padwData, 0xFF, nBytes);
        return ZV_OK;
    }
    uint32_t dwStart = padwRegisters[REG_START / 4];
    if (dwStart % 4 != 0)
        return Fail(ZV_UNALIGNED, FormatText("DMA start address 0x%x in register 0x3f0 is not a "
                                             "multiple of 4",
                                             dwStart));
    if ((uint64_t)dwStart + nBytes > MemoryBytes(board))
        return Fail(ZV_BAD_OFFSET,
                    FormatText("DMA of %d words from address 0x%x is outside the memory space of "
                               "%s (0x%llx bytes)",
                               nCount, dwStart, Describe(board).c_str(),
                               (unsigned long long)MemoryBytes(board)));
    /* The design moves no more than its byte count register allows. */
    size_t nWords = padwRegisters[REG_BYTES / 4] / 4;
    if (nWords > (size_t)nCount)
        nWords = (size_t)nCount;
    uint32_t *pdwMemory = nullptr;
    if (nWords > 0)
    {
        nStatus = EnsureMemory(board);
        if (nStatus != ZV_OK)
            return nStatus;
        pdwMemory = board.pdwMemory + dwStart / 4;
    }
    lk.unlock();

    uint32_t *pdwTarget = bToBuffer ? padwData : pdwMemory;
    if (nWords > 0)
        memcpy(pdwTarget, bToBuffer ? pdwMemory : padwData, nWords * 4);
    if (bToBuffer && nWords < (size_t)nCount)
        memset(padwData + nWords, 0xFF, ((size_t)nCount - nWords) * 4);
    pMoved->bServed = true;
    pMoved->pdwTarget = pdwTarget;
    pMoved->nWords = nWords;
    return ZV_OK;
}

void WaitForDmaLink(const DmaLink &link, Clock::time_point tStart, size_t nBytes)
{
    if (link.nRateMBps == 0 && link.nCostUs == 0)
        return;
    /* One MB/s is one byte a microsecond. */
    long long llNs = (long long)link.nCostUs * 1000;
    if (link.nRateMBps > 0)
        llNs += (long long)nBytes * 1000 / link.nRateMBps;
    Clock::time_point tEnd = tStart + std::chrono::nanoseconds(llNs);
    /* A sleep ends late by as much as the host's overshoot, so it ends
       that much early; the rest is spun on the clock, giving the core
       away at each turn. */
    for (;;)
    {
        Clock::time_point tNow = Clock::now();
        if (tNow >= tEnd)
            return;
        if (tEnd - tNow > 2 * HOST_SLEEP_OVERSHOOT)
            std::this_thread::sleep_for(tEnd - tNow - HOST_SLEEP_OVERSHOOT);
        else
            std::this_thread::yield();
    }
}

} // namespace zsim
