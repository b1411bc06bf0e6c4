/*
 * FuzzFrontEnd.cpp - libFuzzer target: one input is one run of the
 * program, in process, against the fake driver.
 *
 * The input is split at NUL bytes into at most five arguments (anything
 * after the fifth NUL is dropped), behind the program name. The program's
 * main is compiled as ZorvanExampleMain; its message boxes, pauses and
 * process end are this file's: EndProcess throws back to the entry, so
 * every way a run can end is seen here and checked against the program's
 * documented outcomes:
 *  - --help or -h alone: main returns 0 with the usage text printed, its
 *    lines ending in LF, no box and no driver call; --version alone: main
 *    returns 0 with the version, the driver library's line and the
 *    driver's text for status 0 printed, no box, and that text's query
 *    its one driver call;
 *  - main returns after the closing line: exit 0 when the line shows
 *    status 0 (2 after a "Compare Failed" line), else the status's exit
 *    code; no box; both DMA buffers freed; or exit 6 with the one box of
 *    an INTERRUPT that counted fewer events than it set out to;
 *  - exit 1: the usage box, alone or after one box that says what is
 *    wrong with the command line, nothing printed;
 *  - exit 3 or 5: one box (operation not supported, no memory), no
 *    closing line;
 *  - exit 4: the load box and "Aborting the program...";
 *  - any other code: the driver's text for a status with that exit code,
 *    then "Aborting the program...", no closing line.
 * Whatever the end, no driver call meets a board that did not open: after
 * a failed ZorvanInitialize (an empty slot) only the error-text query
 * follows, and every call with a handle has the one the driver gave.
 * Anything else aborts, and the fuzzer keeps the input.
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "Expected.h"
#include "FakeDriver.h"
#include "Messages.h"
#include "Operations.h"
#include "platform/Platform.h"

int ZorvanExampleMain(int argc, char *argv[]);

namespace
{

const size_t MAX_ARGUMENTS = 5;
/* Larger blocks are refused, as a host short of memory would. */
const size_t MAX_BLOCK_BYTES = 64 * 1024;

struct ProcessEnd
{
    int nExitCode;
};

std::string g_sOut;
std::vector<std::string> g_asBoxes;
std::set<void *> g_setBlocks;

[[noreturn]] void Violation(const char *szWhat, int nExitCode)
{
    fprintf(stderr, "undocumented outcome: %s (exit code %d)\nstdout: %s\n", szWhat, nExitCode,
            g_sOut.c_str());
    for (const std::string &sBox : g_asBoxes)
        fprintf(stderr, "box: %s\n", sBox.c_str());
    abort();
}

void Expect(bool bHolds, const char *szWhat, int nExitCode)
{
    if (!bHolds)
        Violation(szWhat, nExitCode);
}

bool EndsWith(const std::string &s, const std::string &sEnd)
{
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

void CheckReturned(int nExitCode)
{
    bool bShortfall = g_asBoxes.size() == 1 && g_asBoxes[0].rfind("INTERRUPT counted ", 0) == 0;
    if (nExitCode == EXIT_EVENTS_MISSING || bShortfall)
        Expect(bShortfall && nExitCode == EXIT_EVENTS_MISSING,
               "exit code 6 without its box, or the box without it", nExitCode);
    else
        Expect(g_asBoxes.empty(), "a box on the closing-line path", nExitCode);
    Expect(g_setBlocks.empty(), "DMA buffers not freed after the closing line", nExitCode);
    size_t nAt = g_sOut.rfind("FPGA Done (Status=");
    Expect(nAt != std::string::npos, "no closing line", nExitCode);
    Expect(g_sOut.find("FPGA Done (Status=") == nAt, "two closing lines", nExitCode);
    int nStatus = 0;
    char cEnd = 0;
    Expect(sscanf(g_sOut.c_str() + nAt, "FPGA Done (Status=%d%c", &nStatus, &cEnd) == 2 &&
               cEnd == ')',
           "a malformed closing line", nExitCode);
    Expect(EndsWith(g_sOut, ")\r\n"), "output after the closing line", nExitCode);
    bool bCompareFailed = g_sOut.find("Compare Failed: ") != std::string::npos;
    if (bShortfall)
    {
        Expect(!bCompareFailed, "a compare failure in INTERRUPT", nExitCode);
        /* The count named is the count printed, and short of the target. */
        int nCount = -1, nTarget = -1;
        Expect(sscanf(g_asBoxes[0].c_str(), "INTERRUPT counted %d of %d events", &nCount,
                      &nTarget) == 2 &&
                   nCount < nTarget && (nTarget == 10 || nTarget == 100),
               "a shortfall box without its count and target", nExitCode);
        size_t nLines = 0;
        for (size_t n = 0; (n = g_sOut.find("Interrupt received #", n)) != std::string::npos; ++n)
            ++nLines;
        Expect(nLines == (size_t)nCount, "a shortfall box whose count was not printed", nExitCode);
    }
    else if (nExitCode == 2)
        Expect(bCompareFailed && nStatus == 0, "exit code 2 without a compare failure", nExitCode);
    else if (nStatus == 0)
        Expect(nExitCode == 0 && !bCompareFailed, "status 0 but a failing exit code", nExitCode);
    else
        Expect(nExitCode == ExitCodeOf(nStatus), "exit code is not the closing status's",
               nExitCode);
}

/* The answer to --help, -h or --version, the one argument szRequest. */
void CheckAnswered(const std::string &sRequest, int nExitCode)
{
    Expect(nExitCode == 0, "help or the version asked for, but not exit 0", nExitCode);
    Expect(g_asBoxes.empty(), "a box for help or the version asked for", nExitCode);
    const std::vector<std::string> &asCalls = FakeDriverCalls();
    if (sRequest != "--version")
    {
        std::string sUsage;
        for (const char *pc = g_szUsage; *pc != '\0'; ++pc)
            if (*pc != '\r')
                sUsage += *pc;
        Expect(g_sOut == sUsage, "help asked for, but not the usage text with LF line ends",
               nExitCode);
        Expect(asCalls.empty(), "a driver call for help", nExitCode);
        return;
    }
    char szText[128];
    FakeErrorText(0, szText, sizeof szText);
    Expect(g_sOut.rfind("ZorvanExampleC ", 0) == 0 &&
               g_sOut.find("\nDriver library: ") != std::string::npos &&
               EndsWith(g_sOut, std::string("\nDriver's text for status 0: ") + szText + "\n"),
           "the version asked for, but not its three lines", nExitCode);
    Expect(asCalls.size() == 1 && asCalls[0].rfind("ZorvanGetErrorString(", 0) == 0,
           "the version asked for, but a driver call other than the text query", nExitCode);
}

void CheckEnded(int nExitCode)
{
    Expect(g_sOut.find("FPGA Done") == std::string::npos, "a closing line before the end",
           nExitCode);
    switch (nExitCode)
    {
    case 0:
        Violation("the process ended with 0 outside main", nExitCode);
    case EXIT_USAGE:
        Expect(!g_asBoxes.empty() && g_asBoxes.size() <= 2 && g_asBoxes.back() == g_szUsage,
               "exit 1 without the usage box", nExitCode);
        Expect(g_asBoxes.size() == 1 || (!g_asBoxes[0].empty() && g_asBoxes[0] != g_szUsage),
               "exit 1 with a box before the usage text that is no reason", nExitCode);
        Expect(g_sOut.empty(), "output before the usage text", nExitCode);
        return;
    case EXIT_NOT_SUPPORTED:
        Expect(g_asBoxes.size() == 1 && g_asBoxes[0].find("not supported") != std::string::npos,
               "exit 3 without its box", nExitCode);
        return;
    case EXIT_NO_MEMORY:
        Expect(g_asBoxes.size() == 1 && g_asBoxes[0].find("allocate") != std::string::npos,
               "exit 5 without its box", nExitCode);
        return;
    case EXIT_LOAD_INCOMPLETE:
        Expect(g_asBoxes.size() == 2 && g_asBoxes[1] == g_szAborting, "exit 4 without its boxes",
               nExitCode);
        return;
    default:
        break;
    }
    Expect(g_asBoxes.size() == 2 && g_asBoxes[1] == g_szAborting,
           "an error end without its two boxes", nExitCode);
    int nStatus = 0;
    Expect(sscanf(g_asBoxes[0].c_str(), "fake driver error %d", &nStatus) == 1,
           "the first box is not the driver's text", nExitCode);
    char szText[128];
    FakeErrorText(nStatus, szText, sizeof szText);
    Expect(g_asBoxes[0] == szText && nStatus != 0 && ExitCodeOf(nStatus) == nExitCode,
           "the exit code is not the failing status's", nExitCode);
}

/* The fake driver's one board has the handle 1; a program that went on
   after a failed open would pass the 0 it started with. */
void CheckHandles(int nExitCode)
{
    for (const std::string &sCall : FakeDriverCalls())
    {
        size_t nAt = sCall.find("(nHandle=");
        if (nAt != std::string::npos)
            Expect(sCall.compare(nAt, 12, "(nHandle=1, ") == 0 ||
                       sCall.compare(nAt, 12, "(nHandle=1)") == 0,
                   "a driver call on a board that did not open", nExitCode);
    }
}

} // namespace

/* ---- What the program's sources call, in place of the platform ---- */

int FuzzPrintf(const char *szFormat, ...)
{
    char sz[1024];
    va_list args;
    va_start(args, szFormat);
    int nLength = vsnprintf(sz, sizeof sz, szFormat, args);
    va_end(args);
    g_sOut += sz;
    return nLength;
}

void *FuzzMalloc(size_t nBytes)
{
    if (nBytes > MAX_BLOCK_BYTES)
        return NULL;
    void *pBlock = malloc(nBytes);
    if (pBlock)
        g_setBlocks.insert(pBlock);
    return pBlock;
}

void FuzzFree(void *pBlock)
{
    if (pBlock == NULL)
        return;
    if (g_setBlocks.erase(pBlock) != 1)
        Violation("a block freed twice or never taken", -1);
    free(pBlock);
}

BOOL MessageBeep(UINT /*uType*/)
{
    return 1;
}

int MessageBoxA(HWND /*hWnd*/, const char *lpText, const char * /*lpCaption*/, UINT /*uType*/)
{
    Expect(lpText != NULL, "a box without text", -1);
    g_asBoxes.push_back(lpText);
    return 1;
}

void Sleep(DWORD /*dwMilliseconds*/)
{
}

void EndProcess(int nExitCode)
{
    throw ProcessEnd{nExitCode};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    std::vector<std::string> asArgs{"ZorvanExampleC"};
    size_t nStart = 0;
    for (size_t n = 0; asArgs.size() <= MAX_ARGUMENTS; ++n)
    {
        if (n == nSize || pData[n] == 0)
        {
            asArgs.emplace_back((const char *)pData + nStart, n - nStart);
            nStart = n + 1;
            if (n == nSize)
                break;
        }
    }
    /* Writable copies: the program upper-cases its keyword in place. */
    std::vector<std::vector<char>> aacArgs;
    std::vector<char *> apszArgv;
    for (const std::string &sArg : asArgs)
        aacArgs.emplace_back(sArg.c_str(), sArg.c_str() + sArg.size() + 1);
    for (std::vector<char> &acArg : aacArgs)
        apszArgv.push_back(acArg.data());
    apszArgv.push_back(NULL);

    g_sOut.clear();
    g_asBoxes.clear();
    nInterruptCount = 0;
    /* The boards that the slot chooses, and a fresh one for each input. */
    setenv("ZORVAN_FAKE_BOARDS", "by-slot", 1);
    FakeDriverReset(true);

    int nExitCode = 0;
    bool bReturned = false;
    try
    {
        nExitCode = ZorvanExampleMain((int)aacArgs.size(), apszArgv.data());
        bReturned = true;
    }
    catch (const ProcessEnd &end)
    {
        nExitCode = end.nExitCode;
    }

    /* What the process's parent would see. */
    nExitCode &= 0xFF;
    bool bRequest = asArgs.size() == 2 &&
                    (asArgs[1] == "--help" || asArgs[1] == "-h" || asArgs[1] == "--version");
    if (bReturned && bRequest)
        CheckAnswered(asArgs[1], nExitCode);
    else if (bReturned)
        CheckReturned(nExitCode);
    else
        CheckEnded(nExitCode);
    CheckHandles(nExitCode);

    /* A run ended by CheckStatus leaves the DMA buffers to the process
       end; here the process goes on. */
    for (void *pBlock : g_setBlocks)
        free(pBlock);
    g_setBlocks.clear();
    return 0;
}
