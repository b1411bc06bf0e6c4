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

void *AllocateBoardMemory(size_t qwBytes)
{
#ifdef _WIN32
    return VirtualAlloc(NULL, qwBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void *p = mmap(NULL, qwBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return NULL;
#ifdef MADV_HUGEPAGE
    madvise(p, qwBytes, MADV_HUGEPAGE);
#endif
    return p;
#endif
}

void FreeBoardMemory(void *pMemory, size_t qwBytes)
{
    if (!pMemory)
        return;
#ifdef _WIN32
    (void)qwBytes;
    VirtualFree(pMemory, 0, MEM_RELEASE);
#else
    munmap(pMemory, qwBytes);
#endif
}

} // namespace zsim
