/*
 * DmaTest.cpp - DMA_READ and DMA_WRITE: one run of the DMA sequence of
 * their direction (DmaTransfer.cpp) over a byte count of the command
 * line's, on a board of type 3 or 4.
 */
#include "DmaTransfer.h"
#include "Operations.h"

/* Buffers for the test's byte count, then the one run whose transfer time
   the test does not need. */
static int TestDma(DMA_DIRECTION nDirection, const char *szOperation, short nHandle,
                   uint32_t dwSize, short *pnBoardType, uint32_t *pdwData, uint32_t **ppadwDataWr,
                   uint32_t **ppadwDataRd, short *pnStatus)
{
    RequireDmaBoard(szOperation, nHandle, pnBoardType, pnStatus);
    AllocateDmaBuffers(dwSize, ppadwDataWr, ppadwDataRd);
    std::chrono::nanoseconds elapsed;
    return RunDmaSequence(nDirection, nHandle, dwSize, pdwData, *ppadwDataWr, *ppadwDataRd,
                          &elapsed, pnStatus);
}

int DmaReadTest(short nHandle, uint32_t dwSize, short *pnBoardType, uint32_t *pdwData,
                uint32_t **ppadwDataWr, uint32_t **ppadwDataRd, short *pnStatus)
{
    return TestDma(DMA_BOARD_TO_HOST, "DMA_READ", nHandle, dwSize, pnBoardType, pdwData,
                   ppadwDataWr, ppadwDataRd, pnStatus);
}

int DmaWriteTest(short nHandle, uint32_t dwSize, short *pnBoardType, uint32_t *pdwData,
                 uint32_t **ppadwDataWr, uint32_t **ppadwDataRd, short *pnStatus)
{
    return TestDma(DMA_HOST_TO_BOARD, "DMA_WRITE", nHandle, dwSize, pnBoardType, pdwData,
                   ppadwDataWr, ppadwDataRd, pnStatus);
}
