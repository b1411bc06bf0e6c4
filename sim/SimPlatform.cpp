/*
 * SimPlatform.cpp - board memory from the host: anonymous mappings on
 * POSIX (advised for huge pages on Linux, since a 1 GiB copy otherwise
 * spends most of its time in page faults), VirtualAlloc on Windows.
 */
#include "SimPlatform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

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

void *AllocateBoardMemory(size_t qwBytes)
{
    size_t qwMapped = qwBytes + MAPPING_SLACK;
#ifdef _WIN32
    void *p = VirtualAlloc(NULL, qwMapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p)
        return NULL;
#else
    void *p = mmap(NULL, qwMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return NULL;
#ifdef MADV_HUGEPAGE
    madvise(p, qwMapped, MADV_HUGEPAGE);
#endif
#endif
    return (char *)p + MEMORY_SKEW;
}

void FreeBoardMemory(void *pMemory, size_t qwBytes)
{
    if (!pMemory)
        return;
    void *p = (char *)pMemory - MEMORY_SKEW;
#ifdef _WIN32
    (void)qwBytes;
    VirtualFree(p, 0, MEM_RELEASE);
#else
    munmap(p, qwBytes + MAPPING_SLACK);
#endif
}

} // namespace zsim
