/*
 * DmaTransfer.cpp - the DMA tests' sequences: a counting pattern goes to
 * the user FPGA memory one way and comes back the other; the first word
 * that differs is reported. DMA_READ and DMA_WRITE run each once
 * (DmaTest.cpp); ZorvanDmaRate runs them again and again and reads the
 * time of each transfer call.
 *
 * The user FPGA design steers the board's memory port through three
 * registers: 0x3F0 the start address, 0x3F8 the byte count and 0x3F4 the
 * mode (0 idle, 1 DMA from the host, 2 DMA to the host, 4 programmed
 * access). Each sequence sets the mode that its next transfer needs.
 */
#include "DmaTransfer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Messages.h"
#include "Operations.h"
#include "Zorvan.h"
#include "platform/Platform.h"

static const int REG_START_ADDRESS = 0x3F0;
static const int REG_MODE = 0x3F4;
static const int REG_BYTE_COUNT = 0x3F8;
static const int SPACE_MEMORY = 2;
static const int DMA_BOARD_TO_BUFFER = 0;
static const int DMA_BUFFER_TO_BOARD = 1;
/* Register 0x3F4's modes. */
static const uint32_t MODE_IDLE = 0;
static const uint32_t MODE_DMA_FROM_HOST = 1;
static const uint32_t MODE_DMA_TO_HOST = 2;
static const uint32_t MODE_PROGRAMMED_ACCESS = 4;
static const int WORD_BYTES = 4;

/* Every register write of the sequences goes through here, and a failure
   ends the run; the other calls check their status where they are made. */
static void WriteRegisterChecked(short nHandle, int nOffset, const uint32_t *pdwValue,
                                 short *pnStatus)
{
    ZorvanWriteRegister(nHandle, nOffset, pdwValue, WORD_BYTES, pnStatus);
    CheckStatus(*pnStatus);
}

static void SetMode(short nHandle, uint32_t *pdwData, uint32_t dwMode, short *pnStatus)
{
    *pdwData = dwMode;
    WriteRegisterChecked(nHandle, REG_MODE, pdwData, pnStatus);
}

void RequireDmaBoard(const char *szWhat, short nHandle, short *pnBoardType, short *pnStatus)
{
    ZorvanGetBoardType(nHandle, pnBoardType, pnStatus);
    CheckStatus(*pnStatus);
    if (*pnBoardType == BOARD_QT720 || *pnBoardType == BOARD_QT720E)
        return;

    char szText[128];
    snprintf(szText, sizeof szText,
             "%s is not supported by this board (board type %d); it needs board type %d or %d.",
             szWhat, (int)*pnBoardType, BOARD_QT720, BOARD_QT720E);
    DisplayMsg(szText);
    EndProcess(EXIT_NOT_SUPPORTED);
}

void AllocateDmaBuffers(uint32_t dwSize, uint32_t **ppadwDataWr, uint32_t **ppadwDataRd)
{
    size_t nBytes = (size_t)(dwSize >> 2) * sizeof(uint32_t);
    *ppadwDataWr = (uint32_t *)malloc(nBytes);
    *ppadwDataRd = (uint32_t *)malloc(nBytes);
    if (*ppadwDataWr == NULL || *ppadwDataRd == NULL)
    {
        free(*ppadwDataWr);
        free(*ppadwDataRd);
        *ppadwDataWr = NULL;
        *ppadwDataRd = NULL;

        char szText[160];
        snprintf(szText, sizeof szText,
                 "Cannot allocate the DMA test buffers: 2 x %zu bytes for a byte count of %lu.",
                 nBytes, (unsigned long)dwSize);
        DisplayMsg(szText);
        EndProcess(EXIT_NO_MEMORY);
    }
    AdviseHugePages(*ppadwDataWr, nBytes);
    AdviseHugePages(*ppadwDataRd, nBytes);
}

/* The counting pattern: word dw holds dw. */
static void FillPattern(uint32_t dwWords, uint32_t *padwDataWr)
{
    for (uint32_t dw = 0; dw < dwWords; ++dw)
        padwDataWr[dw] = dw;
}

/* Before the transfer whose data is compared: every word differs from the
   pattern, so a transfer that moves nothing, or less than it should,
   cannot pass on what the buffer held before. */
static void FillComplement(uint32_t dwWords, uint32_t *padwDataRd)
{
    for (uint32_t dw = 0; dw < dwWords; ++dw)
        padwDataRd[dw] = ~dw;
}

/* Reports the first differing word. Returns EXIT_COMPARE_FAILED when there
   is one, 0 otherwise. */
static int CompareBuffers(uint32_t dwWords, const uint32_t *padwDataWr, const uint32_t *padwDataRd)
{
    /* Whole blocks by memcmp, which runs at memory speed; only a block
       that differs is searched word by word for its first difference. */
    const uint32_t BLOCK_WORDS = 4096;
    uint32_t dwFirst = 0;
    while (dwFirst < dwWords)
    {
        uint32_t dwCount = dwWords - dwFirst < BLOCK_WORDS ? dwWords - dwFirst : BLOCK_WORDS;
        if (memcmp(padwDataWr + dwFirst, padwDataRd + dwFirst, dwCount * sizeof(uint32_t)) != 0)
            break;
        dwFirst += dwCount;
    }
    for (uint32_t dw = dwFirst; dw < dwWords; ++dw)
    {
        if (padwDataWr[dw] != padwDataRd[dw])
        {
            printf("Compare Failed: dw=%u, padwDataWr[dw]=%u, padwDataRd[dw]=%u\r\n", dw,
                   padwDataWr[dw], padwDataRd[dw]);
            return EXIT_COMPARE_FAILED;
        }
    }
    return 0;
}

/* The transfer call alone between the two readings of the clock; its
   status is checked after the second. */
static std::chrono::nanoseconds TransferTimed(short nHandle, int nDirection, uint32_t *padwData,
                                              uint32_t dwWords, short *pnStatus)
{
    auto tStart = std::chrono::steady_clock::now();
    ZorvanDmaTransfer(nHandle, nDirection, padwData, WORD_BYTES, (int)dwWords, 0, 0, pnStatus);
    auto tEnd = std::chrono::steady_clock::now();
    CheckStatus(*pnStatus);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(tEnd - tStart);
}

/* The pattern goes to the board by programmed write and comes back by DMA. */
static std::chrono::nanoseconds BoardToHost(short nHandle, uint32_t dwSize, uint32_t *pdwData,
                                            uint32_t *padwDataWr, uint32_t *padwDataRd,
                                            short *pnStatus)
{
    uint32_t dwWords = dwSize >> 2;
    SetMode(nHandle, pdwData, MODE_PROGRAMMED_ACCESS, pnStatus);
    FillPattern(dwWords, padwDataWr);
    ZorvanWrite(nHandle, SPACE_MEMORY, 0, padwDataWr, WORD_BYTES, (int)dwWords, pnStatus);
    CheckStatus(*pnStatus);
    ZorvanRead(nHandle, SPACE_MEMORY, 0, padwDataRd, WORD_BYTES, (int)dwWords, pnStatus);
    CheckStatus(*pnStatus);
    SetMode(nHandle, pdwData, MODE_IDLE, pnStatus);

    *pdwData = 0;
    WriteRegisterChecked(nHandle, REG_START_ADDRESS, pdwData, pnStatus);
    SetMode(nHandle, pdwData, MODE_DMA_FROM_HOST, pnStatus);
    WriteRegisterChecked(nHandle, REG_BYTE_COUNT, &dwSize, pnStatus);
    SetMode(nHandle, pdwData, MODE_DMA_TO_HOST, pnStatus);
    FillComplement(dwWords, padwDataRd);
    std::chrono::nanoseconds elapsed =
        TransferTimed(nHandle, DMA_BOARD_TO_BUFFER, padwDataRd, dwWords, pnStatus);
    SetMode(nHandle, pdwData, MODE_IDLE, pnStatus);
    return elapsed;
}

/* The pattern goes to the board by DMA and comes back by programmed read. */
static std::chrono::nanoseconds HostToBoard(short nHandle, uint32_t dwSize, uint32_t *pdwData,
                                            uint32_t *padwDataWr, uint32_t *padwDataRd,
                                            short *pnStatus)
{
    uint32_t dwWords = dwSize >> 2;
    FillPattern(dwWords, padwDataWr);

    *pdwData = 0;
    WriteRegisterChecked(nHandle, REG_START_ADDRESS, pdwData, pnStatus);
    SetMode(nHandle, pdwData, MODE_DMA_FROM_HOST, pnStatus);
    WriteRegisterChecked(nHandle, REG_BYTE_COUNT, &dwSize, pnStatus);
    std::chrono::nanoseconds elapsed =
        TransferTimed(nHandle, DMA_BUFFER_TO_BOARD, padwDataWr, dwWords, pnStatus);
    SetMode(nHandle, pdwData, MODE_PROGRAMMED_ACCESS, pnStatus);
    FillComplement(dwWords, padwDataRd);
    ZorvanRead(nHandle, SPACE_MEMORY, 0, padwDataRd, WORD_BYTES, (int)dwWords, pnStatus);
    CheckStatus(*pnStatus);
    SetMode(nHandle, pdwData, MODE_IDLE, pnStatus);
    return elapsed;
}

int RunDmaSequence(DMA_DIRECTION nDirection, short nHandle, uint32_t dwSize, uint32_t *pdwData,
                   uint32_t *padwDataWr, uint32_t *padwDataRd, std::chrono::nanoseconds *pElapsed,
                   short *pnStatus)
{
    *pElapsed = nDirection == DMA_BOARD_TO_HOST
                    ? BoardToHost(nHandle, dwSize, pdwData, padwDataWr, padwDataRd, pnStatus)
                    : HostToBoard(nHandle, dwSize, pdwData, padwDataWr, padwDataRd, pnStatus);
    return CompareBuffers(dwSize >> 2, padwDataWr, padwDataRd);
}
