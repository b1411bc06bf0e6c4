/*
 * WordAccess.cpp - READ_REG, READ_MEM, WRITE_REG and WRITE_MEM: one 32-bit
 * word between the program and the FPGA's register or memory space.
 *
 * No status is examined here: the closing line shows the one call's
 * status. The command line carries no value, so the writes store whatever
 * *pdwData holds, which the front end sets to 0.
 */
#include "Operations.h"
#include "Zorvan.h"

int ReadRegisterWord(short nHandle, int32_t nOffset, uint32_t *pdwData, short *pnStatus)
{
    ZorvanReadRegister(nHandle, nOffset, pdwData, (int)sizeof *pdwData, pnStatus);
    return 0;
}

int ReadMemoryWord(short nHandle, int32_t nOffset, uint32_t *pdwData, short *pnStatus)
{
    ZorvanReadMemory(nHandle, nOffset, pdwData, (int)sizeof *pdwData, pnStatus);
    return 0;
}

int WriteRegisterWord(short nHandle, int32_t nOffset, uint32_t *pdwData, short *pnStatus)
{
    ZorvanWriteRegister(nHandle, nOffset, pdwData, (int)sizeof *pdwData, pnStatus);
    return 0;
}

int WriteMemoryWord(short nHandle, int32_t nOffset, uint32_t *pdwData, short *pnStatus)
{
    ZorvanWriteMemory(nHandle, nOffset, pdwData, (int)sizeof *pdwData, pnStatus);
    return 0;
}
