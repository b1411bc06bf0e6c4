/*
 * Messages.cpp - message boxes, the usage text and the status check that
 * is the program's only way out after a driver failure.
 */
#include "Messages.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "Escape.h"
#include "Zorvan.h"
#include "platform/Platform.h"

const char g_szTitle[] = "Zorvan example program";
const char g_szAborting[] = "Aborting the program...";

// clang-format off
const char g_szUsage[] =
    "This example shows how to use the QT410/QT720/e:\r\n"
    "Usage:\r\n"
    "ZorvanExampleC <slot|address> <operation> <[parameter]>\r\n"
    "\r\n"
    "Where :<slot> - Under Windows: PCI/PXI slot number as shown by the PXI explorer\r\n"
    "<address> - Under Linux: Bus/device as displayed with lspci utility\r\n"
    "<operation> - one of the following:\r\n"
    "\tLOAD_VOLATILE <parameter>=Load Volatile FPGA configuration from the specified file\r\n"
    "\tLOAD_EEPROM <parameter>=Load EEPROM FPGA configuration from the specified file\r\n"
    "\tREAD_REG <parameter>=Read FPGA Register from the specified offset\r\n"
    "\tREAD_MEM <parameter>=Read FPGA Memory from the specified offset\r\n"
    "\tWRITE_REG <parameter>=Write FPGA Register to the specified offset\r\n"
    "\tWRITE_MEM <parameter>=Write FPGA Memory to the specified offset\r\n"
    "\tIOBANKBYPASS <parameter>=Route IO Bank to Expansion Board or IO Connector (0-15), function supported only by QT410/QT410E\r\n"
    "\tINTERRUPT=prints when interrupt is received, use ZorvanExampleIRQx250ms.rpd\r\n"
    "\tDMA_READ <parameter>=Read the specified number of bytes from the User FLEX FPGA memory\r\n"
    "\tDMA_WRITE <parameter>=Write the specified number of bytes to the User FLEX FPGA memory\r\n"
    "\tSUM=Print Board Summary information\r\n"
    "\r\n"
    "The example should be run from the Windows command prompt/Linux terminal.\r\n"
    "\tExamples:\r\n"
    "\t./ZorvanExampleC 7 LOAD_VOLATILE \"ZORVANExample-Tutorial.svf\" (under Windows, slot 7)\r\n"
    "\t./ZorvanExampleC 0x60c LOAD_VOLATILE \"ZORVANExample-Tutorial.svf\" (under Linux, bus 6 device 12)\r\n";
// clang-format on

void DisplayMsg(const char *szText)
{
    MessageBeep(MB_OK);
    MessageBoxA(NULL, szText, g_szTitle, MB_OK);
}

void DisplayUsage()
{
    DisplayMsg(g_szUsage);
    EndProcess(EXIT_USAGE);
}

void RefuseCommandLine(const char *szWhy)
{
    DisplayMsg(szWhy);
    DisplayUsage();
}

void QuoteArgument(const char *szArgument, char *szQuoted, int nSize)
{
    /* Room for the closing quote, "..." and the NUL. */
    const int nReserve = 5;
    int nAt = 0;
    szQuoted[nAt++] = '"';
    const char *pc = szArgument;
    for (; *pc != '\0' && nAt + 4 + nReserve <= nSize; ++pc)
    {
        unsigned char c = (unsigned char)*pc;
        if (c < 0x20 || c >= 0x7F)
            nAt += snprintf(szQuoted + nAt, (size_t)(nSize - nAt), "\\x%02X", c);
        else
            szQuoted[nAt++] = (char)c;
    }
    snprintf(szQuoted + nAt, (size_t)(nSize - nAt), "%s\"", *pc != '\0' ? "..." : "");
}

/* The text of a status that the driver does not explain. */
static void WriteNoDriverText(short nStatus, char *szText, int nSize)
{
    snprintf(szText, (size_t)nSize, "Driver status %d (the driver gave no text for it)",
             (int)nStatus);
}

void GetDriverText(short nStatus, char *szShown, size_t nShownSize)
{
    GetDriverTextShown(nStatus, BOX_ESCAPE_FLAGS, szShown, nShownSize);
}

void GetDriverTextShown(short nStatus, int nFlags, char *szShown, size_t nShownSize)
{
    /* The driver is told the text's size and has room past it. Its query
       may fail or leave the buffer unwritten: the buffer starts with a
       text of our own that names the status. */
    char szText[DRIVER_TEXT_SIZE + DRIVER_ROOM];
    WriteNoDriverText(nStatus, szText, DRIVER_TEXT_SIZE);

    /* Its own status goes to a variable of its own: the caller's status,
       and the exit code made from it, must stay the failure being
       explained, not the query's. */
    short nQueryStatus = 0;
    ZorvanGetErrorString(nStatus, szText, DRIVER_TEXT_SIZE, &nQueryStatus);
    /* What the driver wrote ends at the size it was told; a driver that
       fills the buffer to that size leaves no NUL. */
    szText[DRIVER_TEXT_SIZE - 1] = '\0';
    /* Shown escaped, its white space at the end dropped; an empty or blank
       text would leave a box that says nothing. */
    if (EscapeText(szText, strlen(szText), nFlags, szShown, nShownSize) == 0)
        WriteNoDriverText(nStatus, szShown, nShownSize);
}

void CheckStatus(short nStatus)
{
    if (nStatus == 0)
        return;

    char szError[DRIVER_TEXT_SHOWN_SIZE];
    GetDriverText(nStatus, szError, sizeof szError);
    DisplayMsg(szError);
    DisplayMsg(g_szAborting);
    EndProcess(ExitCodeFromStatus(nStatus));
}

void __sleep(unsigned int nMilliseconds)
{
    Sleep(nMilliseconds);
}

char *__strupr(char *szText)
{
    for (char *pc = szText; *pc != '\0'; ++pc)
        *pc = (char)toupper((unsigned char)*pc);
    return szText;
}
