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

#include <type_traits>

const bool HELP_IN_A_BOX = true;
const char g_szTextLineEnd[] = "\r\n";

/* MessageBoxA shows bytes from 0x80 on in the ANSI code page, as letters:
   a maker's texts keep them, as they always have. Control bytes are
   escaped. */
const int BOX_ESCAPE_FLAGS = ESCAPE_BOX | ESCAPE_HIGH_BYTES_KEPT;

/* Where to get a ZORVAN.dll, after the line that says none was loaded. */
static const char NO_DRIVER_ADVICE[] =
    "install the board maker's ZORVAN.dll, or run simulated\\ZorvanExampleC.exe for the "
    "simulated board.";

/* A function that the DLL lacks, found at its first call: ends the run as
   a DLL that is not there does. */
static FARPROC WINAPI DelayLoadFailed(unsigned nNotify, PDelayLoadInfo pInfo)
{
    if (nNotify == dliFailGetProc && pInfo->dlp.fImportByName)
    {
        fprintf(stderr, "ZorvanExampleC: %s has no function %s: %s\n", pInfo->szDll,
                pInfo->dlp.szProcName, NO_DRIVER_ADVICE);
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
    if (dwError == ERROR_MOD_NOT_FOUND)
        fprintf(stderr, "ZorvanExampleC: ZORVAN.dll was not found: %s\n", NO_DRIVER_ADVICE);
    else
        fprintf(stderr, "ZorvanExampleC: ZORVAN.dll could not be loaded (Windows error %lu): %s\n",
                (unsigned long)dwError, NO_DRIVER_ADVICE);
    return NULL;
}

#if defined(__i386__)

/* Calls pfn with the nArgs 32-bit arguments of anArgs, the first one
   first, and returns the bytes of arguments that it left on the stack:
   4 x nArgs from a __cdecl function, 0 from a __stdcall one, which removes
   them itself. Whichever the function is, the stack is as before when
   this returns: EBX keeps the frame, ESI the stack pointer from before the
   arguments were pushed, chosen so that the call is made with an aligned
   stack. Written in assembly alone, since C cannot restore the stack
   pointer; cdecl, so that no compiler option changes how it is called
   itself. */
__attribute__((naked, cdecl)) static int CallCountingArguments(const void *, const int *, int)
{
    __asm__("pushl %ebx\n\t"
            "pushl %esi\n\t"
            "movl %esp, %ebx\n\t"
            "movl 20(%ebx), %ecx\n\t"
            "leal 0(,%ecx,4), %eax\n\t"
            "movl %esp, %esi\n\t"
            "subl %eax, %esi\n\t"
            "andl $-16, %esi\n\t"
            "addl %eax, %esi\n\t"
            "movl %esi, %esp\n\t"
            "movl 16(%ebx), %edx\n\t"
            "1:\n\t"
            "testl %ecx, %ecx\n\t"
            "jz 2f\n\t"
            "decl %ecx\n\t"
            "pushl (%edx,%ecx,4)\n\t"
            "jmp 1b\n\t"
            "2:\n\t"
            "call *12(%ebx)\n\t"
            "movl %esi, %eax\n\t"
            "subl %esp, %eax\n\t"
            "movl %ebx, %esp\n\t"
            "popl %esi\n\t"
            "popl %ebx\n\t"
            "ret");
}

/* The program's own calling convention: the bytes of nArgs arguments that
   one of its callees leaves on the stack. */
static int OwnArgumentBytesLeft(int nArgs)
{
    return std::is_same<decltype(&ZorvanInitialize), int(__stdcall *)(int, short *, short *)>::value
               ? 0
               : 4 * nArgs;
}

/* The convention of a function that leaves nLeft of the bytes of its
   nArgs arguments on the stack. */
static const char *ConventionName(int nLeft, int nArgs)
{
    return nLeft == 4 * nArgs ? "__cdecl"
           : nLeft == 0       ? "__stdcall"
                              : "neither __cdecl nor __stdcall";
}

/* Whether the DLL's function that left nLeft of its nArgs arguments'
   bytes on the stack has the program's calling convention; if not,
   szText says which it has and which zip's program to use instead. */
static bool HasOwnConvention(int nLeft, int nArgs, char *szText, size_t nSize)
{
    const int nExpected = OwnArgumentBytesLeft(nArgs);
    if (nLeft == nExpected)
        return true;
    snprintf(szText, nSize,
             "ZORVAN.dll has %s functions, but this program was built for %s ones: use the "
             "program of %s.",
             ConventionName(nLeft, nArgs), ConventionName(nExpected, nArgs),
             nLeft == 4 * nArgs ? "the 32-bit __cdecl zip, ZorvanExampleC-" ZORVAN_VERSION
                                  "-win32.zip"
             : nLeft == 0 ? "the 32-bit __stdcall zip, ZorvanExampleC-" ZORVAN_VERSION
                            "-win32-stdcall.zip"
                          : "a build for the DLL's calling convention");
    return false;
}

/* The program's first call into ZORVAN.dll tells the convention of the
   DLL: a program of the other one would crash, loop or compute wrong
   values at its next calls. */
static void InitializeCheckingConvention(short nSlot, short *pnHandle, short *pnStatus,
                                         void (*pfnShowBox)(const char *szText))
{
    const int anArgs[] = {nSlot, (int)(intptr_t)pnHandle, (int)(intptr_t)pnStatus};
    int nLeft = CallCountingArguments((const void *)&ZorvanInitialize, anArgs, 3);
    char szText[320];
    if (HasOwnConvention(nLeft, 3, szText, sizeof szText))
        return;
    pfnShowBox(szText);
    EndProcess(EXIT_CALL_CONVENTION);
}

/* The same check made by a first call that needs no board: the text for
   status 0, into a buffer of its own with room past the size it is told. */
static bool TextQueryHasOwnConvention(char *szText, size_t nSize)
{
    char szScratch[128 + 4096];
    short nQueryStatus = 0;
    const int anArgs[] = {0, (int)(intptr_t)szScratch, 128, (int)(intptr_t)&nQueryStatus};
    int nLeft = CallCountingArguments((const void *)&ZorvanGetErrorString, anArgs, 4);
    return HasOwnConvention(nLeft, 4, szText, nSize);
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
