/*
 * HugePages.cpp - advice to the memory manager for the DMA test buffers.
 */
#include "platform/Platform.h"

#if defined(__linux__)
#include <stdint.h>
#include <sys/mman.h>
#endif

void AdviseHugePages(void *pBuffer, size_t nBytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    /* Without it Linux backs a buffer with 4 KiB pages on first touch, and
       the page faults of a 1 GiB test cost more than its fill, copies and
       compare together. Only the whole 2 MiB pages inside the buffer can be
       huge; the advice is only advice, a kernel that declines leaves the
       buffer as it was. */
    const uintptr_t HUGE_PAGE = (uintptr_t)2 << 20;
    uintptr_t uStart = ((uintptr_t)pBuffer + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    uintptr_t uEnd = ((uintptr_t)pBuffer + nBytes) & ~(HUGE_PAGE - 1);
    if (uEnd > uStart)
        madvise((void *)uStart, uEnd - uStart, MADV_HUGEPAGE);
#else
    /* Elsewhere the pages stay as the system gives them. */
    (void)pBuffer;
    (void)nBytes;
#endif
}
