/*
 * HeapBoardMemory.cpp - the fuzz build's board memory, in place of the
 * host's pages: from the heap, whose edges the address sanitizer guards,
 * so that an access past the end of a board's memory is caught there.
 */
#include <stdlib.h>

#include "SimPlatform.h"

namespace zsim
{

void *AllocateBoardMemory(size_t qwBytes)
{
    return calloc(1, qwBytes);
}

void FreeBoardMemory(void *pMemory, size_t)
{
    free(pMemory);
}

} // namespace zsim
