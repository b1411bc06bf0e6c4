/*
 * FuzzHooks.h - forced into each program source of the fuzz build (and
 * only there). The program prints with printf and takes the DMA buffers
 * with malloc; here both go to the fuzz target, which keeps what was
 * printed for the outcome check, refuses large buffers (so the no-memory
 * path is reached without exhausting the machine) and frees the buffers
 * that a run ended by CheckStatus left behind.
 */
#ifndef ZORVAN_FUZZ_HOOKS_H
#define ZORVAN_FUZZ_HOOKS_H

/* Every standard header that names these functions comes first, so that
   the macros below touch the program's own code alone. */
#include <stdio.h>
#include <stdlib.h>

#ifdef __cplusplus
#include <atomic>
#include <cstdio>
#include <cstdlib>
#endif

int FuzzPrintf(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
void *FuzzMalloc(size_t nBytes);
void FuzzFree(void *pBlock);

#define printf FuzzPrintf
#define malloc FuzzMalloc
#define free FuzzFree

#endif /* ZORVAN_FUZZ_HOOKS_H */
