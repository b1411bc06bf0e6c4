/*
 * Windows.cpp - the program's part of Windows beyond windows.h itself:
 * how a box shows a text from outside, loading ZORVAN.dll and opening the
 * board, the DMA buffers' pages, standard output, the process exit code,
 * how help is shown and the ZORVAN.dll that --version names.
 */
#include "platform/Platform.h"

#include "Escape.h"
#include "Zorvan.h"

#include <delayimp.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if defined(__i386__)
#include "ConventionProbe.h"
#endif

const bool HELP_IN_A_BOX = true;
const char g_szTextLineEnd[] = "\r\n";

/* MessageBoxA shows bytes from 0x80 on in the ANSI code page, as letters:
   a maker's texts keep them, as they always have. Control bytes are
   escaped. */
const int BOX_ESCAPE_FLAGS = ESCAPE_BOX | ESCAPE_HIGH_BYTES_KEPT;

/* The line that says no ZORVAN.dll was loaded, and where to get one: a
   copy of the program in the simulated folder beside it runs with the
   simulated board. */
static void ShowNoDriver(const char *szWhy)
{
    fprintf(stderr,
            "%s: %s: install the board maker's ZORVAN.dll, or run simulated\\%s.exe for the "
            "simulated board.\n",
            g_szProgramName, szWhy, g_szProgramName);
}

/* A function that the DLL lacks, found at its first call: ends the run as
   a DLL that is not there does. */
static FARPROC WINAPI DelayLoadFailed(unsigned nNotify, PDelayLoadInfo pInfo)
{
    if (nNotify == dliFailGetProc && pInfo->dlp.fImportByName)
    {
        char szWhy[256];
        snprintf(szWhy, sizeof szWhy, "%s has no function %s", pInfo->szDll, pInfo->dlp.szProcName);
        ShowNoDriver(szWhy);
        EndProcess(EXIT_NO_DRIVER);
    }
    return NULL;
}

/* Visual Studio's header declares the hook const: it is defined, not set. */
#if defined(_MSC_VER)
const PfnDliHook __pfnDliFailureHook2 = DelayLoadFailed;
#else
PfnDliHook __pfnDliFailureHook2 = DelayLoadFailed;
#endif

/* The program is linked to delay-load ZORVAN.dll, which it loads here by
   itself, before its first call into it: a DLL that the program imported
   would be looked for before main, in the current folder too, which comes
   before PATH, so that run from simulated\ the program at the top would
   take the simulated board. The DLL folder set here takes the current
   folder's place in the search (for this process and its children):
   ZORVAN.dll is looked for beside the program, in Windows' folders and on
   PATH. The delay-load stubs then find the DLL already loaded. Returns
   the DLL, or NULL after the line on standard error that says why there
   is none. */
static HMODULE LoadDriver()
{
    wchar_t szSystem[MAX_PATH];
    UINT nLength = GetSystemDirectoryW(szSystem, MAX_PATH);
    if (nLength > 0 && nLength < MAX_PATH)
        SetDllDirectoryW(szSystem);
    HMODULE hDriver = LoadLibraryW(L"ZORVAN.dll");
    if (hDriver != NULL)
        return hDriver;
    DWORD dwError = GetLastError();
    char szWhy[96] = "ZORVAN.dll was not found";
    if (dwError != ERROR_MOD_NOT_FOUND)
        snprintf(szWhy, sizeof szWhy, "ZORVAN.dll could not be loaded (Windows error %lu)",
                 (unsigned long)dwError);
    ShowNoDriver(szWhy);
    return NULL;
}

#if defined(__i386__)

/* What a program of this build says of a DLL whose ZorvanInitialize left
   nLeft bytes of its arguments on the stack (CallCountingArguments): its
   convention, the program's, and the zip to use instead. */
static void DescribeOtherConvention(int nLeft, char *szText, size_t nSize)
{
    char szZip[96] = "a build for the DLL's calling convention";
    if (ZipOfConvention(nLeft))
        snprintf(szZip, sizeof szZip, "the 32-bit %s zip, %s", ConventionName(nLeft),
                 ZipOfConvention(nLeft));
    snprintf(szText, nSize,
             "ZORVAN.dll has %s functions, but this program was built for %s ones: use the "
             "program of %s.",
             ConventionName(nLeft), ConventionName(OWN_ARGUMENTS_LEFT), szZip);
}

/* The program's first call into ZORVAN.dll tells the convention of the
   DLL: a program of the other one would crash, loop or compute wrong
   values at its next calls. */
static void InitializeCheckingConvention(short nSlot, short *pnHandle, short *pnStatus,
                                         void (*pfnShowBox)(const char *szText))
{
    int nLeft = CallCountingArguments(&ZorvanInitialize, nSlot, pnHandle, pnStatus);
    if (nLeft == OWN_ARGUMENTS_LEFT)
        return;
    char szText[320];
    DescribeOtherConvention(nLeft, szText, sizeof szText);
    pfnShowBox(szText);
    EndProcess(EXIT_CALL_CONVENTION);
}

/* The same check made by a first call that needs no board, the query of
   the text for status 0: its buffer has room past the size it is told, as
   every buffer handed to the driver. szText says what is wrong when it
   returns false. */
static bool TextQueryHasOwnConvention(char *szText, size_t nSize)
{
    char szScratch[128 + 4096];
    short nQueryStatus = 0;
    int nLeft =
        CallTextQueryCountingArguments(&ZorvanGetErrorString, 0, szScratch, 128, &nQueryStatus);
    if (nLeft == OWN_ARGUMENTS_LEFT)
        return true;
    DescribeOtherConvention(nLeft, szText, nSize);
    return false;
}

#endif

void OpenBoard(short nSlot, short *pnHandle, short *pnStatus,
               void (*pfnShowBox)(const char *szText))
{
    if (LoadDriver() == NULL)
        EndProcess(EXIT_NO_DRIVER);
#if defined(__i386__)
    InitializeCheckingConvention(nSlot, pnHandle, pnStatus, pfnShowBox);
#else
    (void)pfnShowBox;
    ZorvanInitialize(nSlot, pnHandle, pnStatus);
#endif
}

int PrintDriverLibrary()
{
    HMODULE hDriver = LoadDriver();
    if (hDriver == NULL)
        return EXIT_NO_DRIVER;
    char szPath[4 * MAX_PATH];
    DWORD nLength = GetModuleFileNameA(hDriver, szPath, sizeof szPath);
    if (nLength == 0 || nLength >= sizeof szPath)
        snprintf(szPath, sizeof szPath, "ZORVAN.dll (Windows does not say where: error %lu)",
                 (unsigned long)GetLastError());
    /* A folder's name is outside text; its bytes from 0x80 on are letters
       of the ANSI code page, as the console shows them. */
    printf("Driver library: %s%s",
           EscapedText(szPath, ESCAPE_LINE | ESCAPE_HIGH_BYTES_KEPT).c_str(), g_szTextLineEnd);
#if defined(__i386__)
    char szText[320];
    if (!TextQueryHasOwnConvention(szText, sizeof szText))
    {
        printf("%s%s", szText, g_szTextLineEnd);
        return EXIT_CALL_CONVENTION;
    }
#endif
    return 0;
}

bool IsSystemHelpWord(const char *szArgument)
{
    return strcmp(szArgument, "/?") == 0;
}

void AdviseHugePages(void *pBuffer, size_t nBytes)
{
    /* Large pages need a privilege that a user's process lacks: the pages
       stay as the system gives them. */
    (void)pBuffer;
    (void)nBytes;
}

void PrepareStandardOutput()
{
    /* A text-mode stream would turn the program's "\r\n" into "\r\r\n".
       A process started without standard output has no descriptor to set:
       its writes fail, and the end of the run reports that. */
    int fd = _fileno(stdout);
    if (fd >= 0)
        _setmode(fd, _O_BINARY);
}

int ExitCodeFromStatus(int nStatus)
{
    /* The exit code keeps all 32 bits of the status. */
    return nStatus;
}
