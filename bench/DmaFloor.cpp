/*
 * DmaFloor.cpp - the memory work of one DMA test and nothing else: two
 * host buffers and the board's memory, the counting pattern, a copy into
 * board memory, a copy back and a word-by-word compare to the first
 * difference. What a DMA run of the program can never be faster than.
 *
 *   DmaFloorPlain <bytes>   buffers from malloc, pages as the OS hands them
 *   DmaFloorTuned <bytes>   2 MiB aligned buffers advised for huge pages
 *
 * The board memory is as large as the simulated QT720's (1 GiB), as in the
 * program, and touched only as far as the copy goes. Exit code 0 when the
 * copy came back whole, 2 when a word differs, 1 on a bad argument or
 * allocation.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(DMA_FLOOR_TUNED)
#include <sys/mman.h>
#endif

static const size_t BOARD_MEMORY_BYTES = (size_t)1 << 30;

#if defined(DMA_FLOOR_TUNED)
static const size_t HUGE_PAGE_BYTES = (size_t)2 << 20;

/* Without the advice this kernel hands out 4 KiB pages, and a 1 GiB buffer
   costs 262144 page faults on first touch. */
static void *AllocateBuffer(size_t nBytes)
{
    size_t nRounded = (nBytes + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    void *p = aligned_alloc(HUGE_PAGE_BYTES, nRounded);
    if (p != NULL)
        madvise(p, nRounded, MADV_HUGEPAGE);
    return p;
}
#else
static void *AllocateBuffer(size_t nBytes)
{
    return malloc(nBytes);
}
#endif

int main(int argc, char *argv[])
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <bytes>\n", argv[0]);
        return 1;
    }
    unsigned long long qwSize = strtoull(argv[1], NULL, 10);
    if (qwSize == 0 || qwSize > BOARD_MEMORY_BYTES)
    {
        fprintf(stderr, "%s: byte count must be 1 to %zu\n", argv[0], BOARD_MEMORY_BYTES);
        return 1;
    }
    uint32_t dwWords = (uint32_t)(qwSize / 4);
    size_t nBytes = (size_t)dwWords * sizeof(uint32_t);

    uint32_t *padwDataWr = (uint32_t *)AllocateBuffer(nBytes);
    uint32_t *padwDataRd = (uint32_t *)AllocateBuffer(nBytes);
    uint32_t *padwBoard = (uint32_t *)AllocateBuffer(BOARD_MEMORY_BYTES);
    if (padwDataWr == NULL || padwDataRd == NULL || padwBoard == NULL)
    {
        fprintf(stderr, "%s: cannot allocate the buffers\n", argv[0]);
        return 1;
    }

    for (uint32_t dw = 0; dw < dwWords; ++dw)
        padwDataWr[dw] = dw;
    memcpy(padwBoard, padwDataWr, nBytes);
    memcpy(padwDataRd, padwBoard, nBytes);

    int nResult = 0;
    for (uint32_t dw = 0; dw < dwWords; ++dw)
    {
        if (padwDataWr[dw] != padwDataRd[dw])
        {
            printf("Compare Failed: dw=%u\n", dw);
            nResult = 2;
            break;
        }
    }

    free(padwBoard);
    free(padwDataRd);
    free(padwDataWr);
    return nResult;
}
