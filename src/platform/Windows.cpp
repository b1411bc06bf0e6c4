/*
 * Windows.cpp - the program's part of Windows beyond windows.h itself:
 * how a box shows a text from outside, loading ZORVAN.dll and opening the
 * board, the DMA buffers' pages, standard output and the process exit
 * code.
 */
#include "platform/Platform.h"

#include "Escape.h"
#include "Zorvan.h"

#include <delayimp.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

#if defined(__i386__)
#include "ConventionProbe.h"
#endif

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
   PATH. The delay-load stubs then find the DLL already loaded. */
static void LoadDriver()
{
    wchar_t szSystem[MAX_PATH];
    UINT nLength = GetSystemDirectoryW(szSystem, MAX_PATH);
    if (nLength > 0 && nLength < MAX_PATH)
        SetDllDirectoryW(szSystem);
    if (LoadLibraryW(L"ZORVAN.dll") != NULL)
        return;
    DWORD dwError = GetLastError();
    char szWhy[96] = "ZORVAN.dll was not found";
    if (dwError != ERROR_MOD_NOT_FOUND)
        snprintf(szWhy, sizeof szWhy, "ZORVAN.dll could not be loaded (Windows error %lu)",
                 (unsigned long)dwError);
    ShowNoDriver(szWhy);
    EndProcess(EXIT_NO_DRIVER);
}

#if defined(__i386__)

/* The program's first call into ZORVAN.dll tells the convention of the
   DLL: a program of the other one would crash, loop or compute wrong
   values at its next calls. */
static void InitializeCheckingConvention(short nSlot, short *pnHandle, short *pnStatus,
                                         void (*pfnShowBox)(const char *szText))
{
    int nLeft = CallCountingArguments(&ZorvanInitialize, nSlot, pnHandle, pnStatus);
    if (nLeft == OWN_ARGUMENTS_LEFT)
        return;
    char szZip[96] = "a build for the DLL's calling convention";
    if (ZipOfConvention(nLeft))
        snprintf(szZip, sizeof szZip, "the 32-bit %s zip, %s", ConventionName(nLeft),
                 ZipOfConvention(nLeft));
    char szText[320];
    snprintf(szText, sizeof szText,
             "ZORVAN.dll has %s functions, but this program was built for %s ones: use the "
             "program of %s.",
             ConventionName(nLeft), ConventionName(OWN_ARGUMENTS_LEFT), szZip);
    pfnShowBox(szText);
    EndProcess(EXIT_CALL_CONVENTION);
}

#endif

void OpenBoard(short nSlot, short *pnHandle, short *pnStatus,
               void (*pfnShowBox)(const char *szText))
{
    LoadDriver();
#if defined(__i386__)
    InitializeCheckingConvention(nSlot, pnHandle, pnStatus, pfnShowBox);
#else
    (void)pfnShowBox;
    ZorvanInitialize(nSlot, pnHandle, pnStatus);
#endif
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
