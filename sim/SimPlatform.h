/*
 * SimPlatform.h - the only host-specific piece of the simulated board:
 * zero-filled memory whose pages come from the OS on first touch.
 */
#ifndef ZORVAN_SIM_PLATFORM_H
#define ZORVAN_SIM_PLATFORM_H

#include <stddef.h>

namespace zsim
{
/* Null when the host cannot reserve qwBytes. */
void *AllocateBoardMemory(size_t qwBytes);
void FreeBoardMemory(void *pMemory, size_t qwBytes);
} // namespace zsim

#endif /* ZORVAN_SIM_PLATFORM_H */
