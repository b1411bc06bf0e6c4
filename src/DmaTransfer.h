/*
 * DmaTransfer.h - the DMA tests' register sequences, written once for
 * DMA_READ and DMA_WRITE (DmaTest.cpp) and for the rate tool
 * ZorvanDmaRate (rate/): the board type check, the two buffers, and one
 * run of a direction's sequence whose transfer call is timed alone.
 */
#ifndef ZORVAN_DMA_TRANSFER_H
#define ZORVAN_DMA_TRANSFER_H

#include <stdint.h>

#include <chrono>

/* The way the data moves in the transfer that is timed. */
enum DMA_DIRECTION
{
    DMA_BOARD_TO_HOST, /* DMA_READ: the pattern written by programmed access, fetched by DMA */
    DMA_HOST_TO_BOARD  /* DMA_WRITE: sent by DMA, read back by programmed access */
};

/* Queries the board type; a board other than type 3 or 4 has no DMA
   design: a box says that szWhat needs one, and the process ends with
   EXIT_NOT_SUPPORTED. */
void RequireDmaBoard(const char *szWhat, short nHandle, short *pnBoardType, short *pnStatus);

/* Both buffers, large enough for the whole words of dwSize bytes. No
   driver call may see a null buffer, so an allocation that fails ends the
   process with EXIT_NO_MEMORY after a box. */
void AllocateDmaBuffers(uint32_t dwSize, uint32_t **ppadwDataWr, uint32_t **ppadwDataRd);

/* One run of the direction's sequence over the first dwSize bytes of
   board memory and of the buffers: the pattern filled, the registers
   0x3F0, 0x3F4 and 0x3F8 written, the transfer, the programmed access of
   the other way, and the compare, which prints the DMA test's
   "Compare Failed" line for the first differing word. Every driver call
   goes through CheckStatus. *pElapsed is the time of the transfer call
   alone, read from the monotonic clock just before and just after it.
   Returns EXIT_COMPARE_FAILED after a difference, 0 otherwise. */
int RunDmaSequence(DMA_DIRECTION nDirection, short nHandle, uint32_t dwSize, uint32_t *pdwData,
                   uint32_t *padwDataWr, uint32_t *padwDataRd, std::chrono::nanoseconds *pElapsed,
                   short *pnStatus);

#endif /* ZORVAN_DMA_TRANSFER_H */
