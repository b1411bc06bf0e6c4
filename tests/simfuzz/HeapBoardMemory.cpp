/*
 * HeapBoardMemory.cpp - the fuzz build's board memory, in place of the
 * host's pages: from the heap, whose edges the address sanitizer guards,
 * so that an access past the end of a board's memory is caught there; and
 * small, boards of 256 KiB and 4 MiB instead of 64 MiB and 1 GiB, so that
 * every offset of their memory is in the fuzzer's reach and within its
 * memory limit.
 */
#include <stdlib.h>

#include "SimPlatform.h"

namespace zsim
{

static const int MEMORY_SHIFT = 8;

uint64_t BoardMemoryBytes(uint64_t qwModelBytes)
{
    return qwModelBytes >> MEMORY_SHIFT;
}

void *AllocateBoardMemory(size_t qwBytes)
{
    return calloc(1, qwBytes);
}

void FreeBoardMemory(void *pMemory, size_t)
{
    free(pMemory);
}

} // namespace zsim
