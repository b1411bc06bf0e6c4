/*
 * ZorvanExampleC.cpp - the front end: checks the command line, opens the
 * board, runs the one operation its keyword names and prints the closing
 * status line.
 *
 *   ZorvanExampleC <slot|address> <operation> <[parameter]>
 *
 * The whole run's state lives in main's locals and is handed to the
 * operation; the interrupt counter is the program's only global.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Messages.h"
#include "Operations.h"
#include "driver/Zorvan.h"
#include "platform/Platform.h"

enum OPERATION
{
    OP_LOAD_VOLATILE,
    OP_LOAD_EEPROM,
    OP_READ_REG,
    OP_READ_MEM,
    OP_WRITE_REG,
    OP_WRITE_MEM,
    OP_IOBANKBYPASS,
    OP_INTERRUPT,
    OP_DMA_READ,
    OP_DMA_WRITE,
    OP_SUM
};

struct KEYWORD
{
    const char *szKeyword;
    OPERATION nOperation;
    bool bTakesParameter;
};

/* Compared in this order, whole, after upper-casing. */
static const KEYWORD g_aKeywords[] = {
    {"LOAD_VOLATILE", OP_LOAD_VOLATILE, true}, /* LoadConfiguration.cpp */
    {"LOAD_EEPROM", OP_LOAD_EEPROM, true},     /* LoadConfiguration.cpp */
    {"READ_REG", OP_READ_REG, true},           /* WordAccess.cpp */
    {"READ_MEM", OP_READ_MEM, true},           /* WordAccess.cpp */
    {"WRITE_REG", OP_WRITE_REG, true},         /* WordAccess.cpp */
    {"WRITE_MEM", OP_WRITE_MEM, true},         /* WordAccess.cpp */
    {"IOBANKBYPASS", OP_IOBANKBYPASS, true},   /* IoBankBypass.cpp */
    {"INTERRUPT", OP_INTERRUPT, false},        /* InterruptDemo.cpp */
    {"DMA_READ", OP_DMA_READ, true},           /* DmaTest.cpp */
    {"DMA_WRITE", OP_DMA_WRITE, true},         /* DmaTest.cpp */
    {"SUM", OP_SUM, false},                    /* BoardSummary.cpp */
};

static const KEYWORD *FindKeyword(const char *szKeyword)
{
    for (const KEYWORD &keyword : g_aKeywords)
    {
        if (strcmp(szKeyword, keyword.szKeyword) == 0)
            return &keyword;
    }
    return NULL;
}

/* The slot or bus/device address: strtol with base 0 (decimal, 0x hex, 0
   octal), saturated to 32 bits as on a platform whose long is 32 bits,
   then its low 16 bits as a signed number. */
static short ConvertSlot(const char *szSlot)
{
    long lValue = strtol(szSlot, NULL, 0);
    if (lValue > INT32_MAX)
        lValue = INT32_MAX;
    else if (lValue < INT32_MIN)
        lValue = INT32_MIN;
    return (short)(uint16_t)((uint32_t)lValue & 0xFFFFu);
}

int main(int argc, char *argv[])
{
    short nPercent = 0;
    PrepareStandardOutput();

    if (argc <= 2)
        DisplayUsage();

    short nSlot = ConvertSlot(argv[1]);
    if (nSlot < 0)
        DisplayUsage();

    char *szKeyword = __strupr(argv[2]);
    const KEYWORD *pKeyword = FindKeyword(szKeyword);

    /* "SUM" never reads a parameter; a missing one must reach neither a
       conversion nor the driver. */
    const char *szParam = NULL;
    if (strcmp(szKeyword, "SUM") != 0 && argc > 3)
        szParam = argv[3];
    if (pKeyword != NULL && pKeyword->bTakesParameter && szParam == NULL)
        DisplayUsage();

    /* The driver writes both; its status here is not examined: the
       operation's own calls report their failures. */
    short nHandle = 0;
    short nStatus = 0;
    ZorvanInitialize(nSlot, &nHandle, &nStatus);

    if (pKeyword == NULL)
        DisplayUsage();

    uint32_t dwData = 0;
    short nBoardType = 0;
    char szSummary[512];
    uint32_t *padwDataWr = NULL;
    uint32_t *padwDataRd = NULL;
    int nResult = 0;

    switch (pKeyword->nOperation)
    {
    case OP_LOAD_VOLATILE:
        nResult = LoadConfiguration(nHandle, LOAD_TARGET_VOLATILE, szParam, &nPercent, &nStatus);
        break;
    case OP_LOAD_EEPROM:
        nResult = LoadConfiguration(nHandle, LOAD_TARGET_EEPROM, szParam, &nPercent, &nStatus);
        break;
    case OP_READ_REG:
        nResult = ReadRegisterWord(nHandle, szParam, &dwData, &nStatus);
        break;
    case OP_READ_MEM:
        nResult = ReadMemoryWord(nHandle, szParam, &dwData, &nStatus);
        break;
    case OP_WRITE_REG:
        nResult = WriteRegisterWord(nHandle, szParam, &dwData, &nStatus);
        break;
    case OP_WRITE_MEM:
        nResult = WriteMemoryWord(nHandle, szParam, &dwData, &nStatus);
        break;
    case OP_IOBANKBYPASS:
        nResult = RouteIoBanks(nHandle, szParam, &nBoardType, &nStatus);
        break;
    case OP_INTERRUPT:
        nResult = DemonstrateInterrupts(nHandle, &nBoardType, &nStatus);
        break;
    case OP_DMA_READ:
        nResult =
            DmaReadTest(nHandle, szParam, &nBoardType, &dwData, &padwDataWr, &padwDataRd, &nStatus);
        break;
    case OP_DMA_WRITE:
        nResult = DmaWriteTest(nHandle, szParam, &nBoardType, &dwData, &padwDataWr, &padwDataRd,
                               &nStatus);
        break;
    case OP_SUM:
        nResult = PrintBoardSummary(nHandle, szSummary, &nStatus);
        break;
    }

    printf("FPGA Done (Status=%i)\r\n", (int)nStatus);
    fflush(stdout);

    if (padwDataWr != NULL)
        free(padwDataWr);
    if (padwDataRd != NULL)
        free(padwDataRd);

    /* The exit code says how the run went: the operation's own outcome
       first, then the status that the closing line shows. */
    if (nResult != 0)
        return nResult;
    return nStatus == 0 ? 0 : ExitCodeFromStatus(nStatus);
}
