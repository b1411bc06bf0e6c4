/*
 * PartialDriver.cpp - a ZORVAN library with two of the 17 functions, for
 * the tracing library's answer to the functions a maker's library lacks.
 * It opens any slot as handle 5 and names each status in its text.
 */
#include <stdio.h>

#define PARTIAL_API extern "C" __attribute__((visibility("default")))

PARTIAL_API int ZorvanInitialize(int, short *pnHandle, short *pnStatus)
{
    *pnHandle = 5;
    *pnStatus = 0;
    return 0;
}

PARTIAL_API int ZorvanGetErrorString(int nError, char *szError, int nSize, short *pnStatus)
{
    snprintf(szError, (size_t)nSize, "Partial driver status %d", nError);
    *pnStatus = 0;
    return 0;
}
