/*
 * ZorvanExampleC.cpp - the front end: checks the command line, opens the
 * board, runs the one operation its keyword names and prints the closing
 * status line.
 *
 *   ZorvanExampleC <slot|address> <operation> <[parameter]>
 *
 * The whole run's state lives in main's locals and is handed to the
 * operation. The program keeps two globals: the interrupt counter, which
 * the driver's callback shares with the interrupt demonstration
 * (InterruptDemo.cpp), and the first failed write's reason, which
 * Output.cpp keeps for the line that says output was lost.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Messages.h"
#include "Numbers.h"
#include "Operations.h"
#include "HelpAndVersion.h"
#include "Zorvan.h"
#include "platform/Platform.h"

/* The name of the program in its lines on standard error and in what
   --version gives. */
const char g_szProgramName[] = "ZorvanExampleC";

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

/* What an operation takes as its third argument. */
enum PARAMETER
{
    PARAM_NONE,
    PARAM_FILE,
    PARAM_OFFSET,
    PARAM_ROUTING,
    PARAM_BYTE_COUNT
};

struct KEYWORD
{
    const char *szKeyword;
    OPERATION nOperation;
    PARAMETER nParameter;
};

/* Compared in this order, whole, after upper-casing. */
static const KEYWORD g_aKeywords[] = {
    {"LOAD_VOLATILE", OP_LOAD_VOLATILE, PARAM_FILE},  /* LoadConfiguration.cpp */
    {"LOAD_EEPROM", OP_LOAD_EEPROM, PARAM_FILE},      /* LoadConfiguration.cpp */
    {"READ_REG", OP_READ_REG, PARAM_OFFSET},          /* WordAccess.cpp */
    {"READ_MEM", OP_READ_MEM, PARAM_OFFSET},          /* WordAccess.cpp */
    {"WRITE_REG", OP_WRITE_REG, PARAM_OFFSET},        /* WordAccess.cpp */
    {"WRITE_MEM", OP_WRITE_MEM, PARAM_OFFSET},        /* WordAccess.cpp */
    {"IOBANKBYPASS", OP_IOBANKBYPASS, PARAM_ROUTING}, /* IoBankBypass.cpp */
    {"INTERRUPT", OP_INTERRUPT, PARAM_NONE},          /* InterruptDemo.cpp */
    {"DMA_READ", OP_DMA_READ, PARAM_BYTE_COUNT},      /* DmaTest.cpp */
    {"DMA_WRITE", OP_DMA_WRITE, PARAM_BYTE_COUNT},    /* DmaTest.cpp */
    {"SUM", OP_SUM, PARAM_NONE},                      /* BoardSummary.cpp */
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

/* Room for a refusal: its words, one quoted argument and the keywords. */
static const int REFUSAL_SIZE = 512;
static const int QUOTED_SIZE = 96;

/* "one of LOAD_VOLATILE, ..., DMA_WRITE or SUM" after szStart. */
[[noreturn]] static void RefuseWithKeywords(const char *szStart)
{
    char szWhy[REFUSAL_SIZE];
    int nAt = snprintf(szWhy, sizeof szWhy, "%s: expected one of ", szStart);
    const size_t nKeywords = sizeof g_aKeywords / sizeof g_aKeywords[0];
    for (size_t n = 0; n < nKeywords && nAt < REFUSAL_SIZE; ++n)
        nAt +=
            snprintf(szWhy + nAt, sizeof szWhy - (size_t)nAt, "%s%s",
                     n == 0 ? "" : (n + 1 < nKeywords ? ", " : " or "), g_aKeywords[n].szKeyword);
    if (nAt < REFUSAL_SIZE)
        snprintf(szWhy + nAt, sizeof szWhy - (size_t)nAt, ".");
    RefuseCommandLine(szWhy);
}

[[noreturn]] static void RefuseSlot(const char *szSlot, NUMBER_RESULT result)
{
    char szQuoted[QUOTED_SIZE];
    QuoteArgument(szSlot, szQuoted, (int)sizeof szQuoted);
    char szWhy[REFUSAL_SIZE];
    snprintf(szWhy, sizeof szWhy, "The slot or address %s %s: expected %s.", szQuoted,
             SlotProblem(result), SlotForms());
    RefuseCommandLine(szWhy);
}

/* A missing parameter (szParam null), or one that is not the number that
   the operation takes. */
[[noreturn]] static void RefuseParameter(const KEYWORD *pKeyword, const char *szParam,
                                         NUMBER_RESULT result)
{
    const char *szExpected = "";
    switch (pKeyword->nParameter)
    {
    case PARAM_FILE:
        szExpected = "the name of an FPGA configuration file";
        break;
    case PARAM_OFFSET:
        szExpected = "a byte offset, decimal from -2147483648 to 2147483647 or hexadecimal "
                     "from 0x0 to 0xFFFFFFFF";
        break;
    case PARAM_ROUTING:
        szExpected = "a routing value from 0 to 255, decimal or hexadecimal after 0x";
        break;
    case PARAM_BYTE_COUNT:
        szExpected = "a number of bytes from 4 to 4294967295, decimal or hexadecimal after 0x";
        break;
    case PARAM_NONE:
        break;
    }

    char szWhy[REFUSAL_SIZE];
    if (szParam == NULL)
    {
        snprintf(szWhy, sizeof szWhy, "%s needs a parameter: expected %s.", pKeyword->szKeyword,
                 szExpected);
    }
    else
    {
        char szQuoted[QUOTED_SIZE];
        QuoteArgument(szParam, szQuoted, (int)sizeof szQuoted);
        snprintf(szWhy, sizeof szWhy, "The parameter %s of %s %s: expected %s.", szQuoted,
                 pKeyword->szKeyword,
                 result == NUMBER_OUT_OF_RANGE ? "is out of range" : "is not a number", szExpected);
    }
    RefuseCommandLine(szWhy);
}

/* An argument after the parameter: read by nothing, so a value typed
   there (the word to write, say) would be dropped without a word. */
[[noreturn]] static void RefuseArgumentAfterParameter(const KEYWORD *pKeyword,
                                                      const char *szArgument)
{
    char szQuoted[QUOTED_SIZE];
    QuoteArgument(szArgument, szQuoted, (int)sizeof szQuoted);
    bool bWrite = pKeyword->nOperation == OP_WRITE_REG || pKeyword->nOperation == OP_WRITE_MEM;
    char szWhy[REFUSAL_SIZE];
    snprintf(szWhy, sizeof szWhy, "%s takes nothing after its parameter, but %s follows it%s.",
             pKeyword->szKeyword, szQuoted, bWrite ? ": the word written is always 0" : "");
    RefuseCommandLine(szWhy);
}

int main(int argc, char *argv[])
{
    short nPercent = 0;
    PrepareStandardOutput();

    if (argc <= 1)
        DisplayUsage();
    /* Asked for as the only argument, help and the version are answered
       alone; with more arguments the first one is read as the slot it
       stands for. */
    if (argc == 2 && IsHelpRequest(argv[1]))
        return ShowHelp(g_szUsage);
    if (argc == 2 && IsVersionRequest(argv[1]))
        return PrintVersion(g_szProgramName);
    if (argc == 2)
    {
        char szQuoted[QUOTED_SIZE];
        QuoteArgument(argv[1], szQuoted, (int)sizeof szQuoted);
        char szStart[QUOTED_SIZE + 64];
        snprintf(szStart, sizeof szStart, "No operation after the slot or address %s", szQuoted);
        RefuseWithKeywords(szStart);
    }

    short nSlot = 0;
    NUMBER_RESULT slotResult = ParseSlot(argv[1], &nSlot);
    if (slotResult != NUMBER_OK)
        RefuseSlot(argv[1], slotResult);

    /* Quoted as typed: the keyword is upper-cased in place. */
    char szKeywordQuoted[QUOTED_SIZE];
    QuoteArgument(argv[2], szKeywordQuoted, (int)sizeof szKeywordQuoted);
    char *szKeyword = __strupr(argv[2]);
    const KEYWORD *pKeyword = FindKeyword(szKeyword);

    /* Read only by the operations that take a parameter (the keyword
       table's PARAM_NONE takes none, and leaves what follows unread). */
    const char *szParam = argc > 3 ? argv[3] : NULL;

    /* A parameter is read whole before the board is opened: a misread
       number must never reach it. */
    int32_t nOffset = 0;
    uint8_t nBypass = 0;
    uint32_t dwSize = 0;
    if (pKeyword != NULL && pKeyword->nParameter != PARAM_NONE)
    {
        if (szParam == NULL)
            RefuseParameter(pKeyword, NULL, NUMBER_MALFORMED);
        NUMBER_RESULT result = NUMBER_OK;
        if (pKeyword->nParameter == PARAM_OFFSET)
            result = ParseOffset(szParam, &nOffset);
        else if (pKeyword->nParameter == PARAM_ROUTING)
            result = ParseRouting(szParam, &nBypass);
        else if (pKeyword->nParameter == PARAM_BYTE_COUNT)
            result = ParseByteCount(szParam, &dwSize);
        if (result != NUMBER_OK)
            RefuseParameter(pKeyword, szParam, result);
        if (argc > 4)
            RefuseArgumentAfterParameter(pKeyword, argv[4]);
    }

    /* A board that did not open ends the run here, before an unknown
       keyword is refused: a failed open writes no handle, and the handle
       left here may name another board. */
    short nHandle = 0;
    short nStatus = 0;
    OpenBoard(nSlot, &nHandle, &nStatus, DisplayMsg);
    CheckStatus(nStatus);

    if (pKeyword == NULL)
    {
        char szStart[QUOTED_SIZE + 32];
        snprintf(szStart, sizeof szStart, "Unknown operation %s", szKeywordQuoted);
        RefuseWithKeywords(szStart);
    }

    uint32_t dwData = 0;
    short nBoardType = 0;
    char szSummary[SUMMARY_SIZE + DRIVER_ROOM];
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
        nResult = ReadRegisterWord(nHandle, nOffset, &dwData, &nStatus);
        break;
    case OP_READ_MEM:
        nResult = ReadMemoryWord(nHandle, nOffset, &dwData, &nStatus);
        break;
    case OP_WRITE_REG:
        nResult = WriteRegisterWord(nHandle, nOffset, &dwData, &nStatus);
        break;
    case OP_WRITE_MEM:
        nResult = WriteMemoryWord(nHandle, nOffset, &dwData, &nStatus);
        break;
    case OP_IOBANKBYPASS:
        nResult = RouteIoBanks(nHandle, nBypass, &nBoardType, &nStatus);
        break;
    case OP_INTERRUPT:
        nResult = DemonstrateInterrupts(nHandle, &nBoardType, &nStatus);
        break;
    case OP_DMA_READ:
        nResult =
            DmaReadTest(nHandle, dwSize, &nBoardType, &dwData, &padwDataWr, &padwDataRd, &nStatus);
        break;
    case OP_DMA_WRITE:
        nResult =
            DmaWriteTest(nHandle, dwSize, &nBoardType, &dwData, &padwDataWr, &padwDataRd, &nStatus);
        break;
    case OP_SUM:
        nResult = PrintBoardSummary(nHandle, szSummary, SUMMARY_SIZE, &nStatus);
        break;
    }

    printf("FPGA Done (Status=%i)\r\n", (int)nStatus);

    if (padwDataWr != NULL)
        free(padwDataWr);
    if (padwDataRd != NULL)
        free(padwDataRd);

    /* The exit code says how the run went: the operation's own outcome
       first, then the status that the closing line shows, then whether
       the output arrived. */
    int nExitCode = nResult != 0 ? nResult : (nStatus == 0 ? 0 : ExitCodeFromStatus(nStatus));
    return FinishOutput(nExitCode);
}
