/*
 * WordAccess.cpp - READ_REG, READ_MEM, WRITE_REG and WRITE_MEM: one 32-bit
 * word between the program and the FPGA's register or memory space.
 *
 * No status is examined here: the closing line shows the one call's
 * status. The command line carries no value, so the writes store whatever
 * *pdwData holds, which the front end sets to 0.
 */
#include <stdlib.h>

#include "Operations.h"
#include "driver/Zorvan.h"

/* Offsets are decimal: atoi stops at the first non-digit, so "0x10" is 0. */

int ReadRegisterWord(short nHandle, const char *szParam, uint32_t *pdwData, short *pnStatus)
{
    ZorvanReadRegister(nHandle, atoi(szParam), pdwData, (int)sizeof *pdwData, pnStatus);
    return 0;
}

int ReadMemoryWord(short nHandle, const char *szParam, uint32_t *pdwData, short *pnStatus)
{
    ZorvanReadMemory(nHandle, atoi(szParam), pdwData, (int)sizeof *pdwData, pnStatus);
    return 0;
}

int WriteRegisterWord(short nHandle, const char *szParam, uint32_t *pdwData, short *pnStatus)
{
    ZorvanWriteRegister(nHandle, atoi(szParam), pdwData, (int)sizeof *pdwData, pnStatus);
    return 0;
}

int WriteMemoryWord(short nHandle, const char *szParam, uint32_t *pdwData, short *pnStatus)
{
    ZorvanWriteMemory(nHandle, atoi(szParam), pdwData, (int)sizeof *pdwData, pnStatus);
    return 0;
}
