/*
 * BoardMemory.cpp - board memory: zero-filled pages that the host gives
 * on first touch, mapped by the platform's file (MapHostMemory).
 */
#include "SimPlatform.h"

namespace zsim
{

/* The board memory starts half a page into its mapping. Host buffers from
   malloc start a few bytes past a page boundary; had the board memory
   started on one, every copy between the two would have its source and
   destination at nearly the same offset within a page, which makes the
   processor stall on false load/store conflicts (a 1 GiB copy measured
   two to three times slower). */
static const size_t MEMORY_SKEW = 2048;
static const size_t MAPPING_SLACK = 4096;

uint64_t BoardMemoryBytes(uint64_t qwModelBytes)
{
    return qwModelBytes;
}

void *AllocateBoardMemory(size_t qwBytes)
{
    void *p = MapHostMemory(qwBytes + MAPPING_SLACK);
    return p ? (char *)p + MEMORY_SKEW : nullptr;
}

void FreeBoardMemory(void *pMemory, size_t qwBytes)
{
    if (pMemory)
        UnmapHostMemory((char *)pMemory - MEMORY_SKEW, qwBytes + MAPPING_SLACK);
}

} // namespace zsim
