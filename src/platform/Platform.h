/*
 * Platform.h - what the program needs of the operating system: the
 * Windows user interface (beep, modal message box, pause) and how a box
 * shows a text from outside, opening the board, the DMA buffers' pages,
 * standard output and the process exit code.
 *
 * On Windows the user interface is the real MessageBeep, MessageBoxA and
 * Sleep. On other systems WinUiStandIn.cpp puts a terminal stand-in of the
 * same names in their place, so the program's own code is the same on
 * both. The rest is one file per system: Posix.cpp and Windows.cpp.
 */
#ifndef ZORVAN_PLATFORM_H
#define ZORVAN_PLATFORM_H

#include <stddef.h>

#if defined(_WIN32)

#include <windows.h>

#else

#include <stdint.h>

typedef void *HWND;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef int BOOL;

#define MB_OK 0u

/* Terminal stand-ins, see WinUiStandIn.cpp. */
BOOL MessageBeep(UINT uType);
int MessageBoxA(HWND hWnd, const char *lpText, const char *lpCaption, UINT uType);
void Sleep(DWORD dwMilliseconds);

#endif

/* The program's own exit codes; any other non-zero exit code is a driver
   status (see ExitCodeFromStatus). */
enum
{
    EXIT_USAGE = 1,           /* the usage text: a bad command line */
    EXIT_COMPARE_FAILED = 2,  /* a DMA test found a differing word */
    EXIT_NOT_SUPPORTED = 3,   /* the board's type does not offer the operation */
    EXIT_LOAD_INCOMPLETE = 4, /* a configuration load never reached 100 percent */
    EXIT_NO_MEMORY = 5,       /* the DMA test buffers could not be allocated */
    EXIT_EVENTS_MISSING = 6,  /* INTERRUPT counted fewer events than it set out to */
    EXIT_OUTPUT_LOST = 7,     /* standard output could not be written */
    EXIT_CALL_CONVENTION = 8, /* 32-bit Windows: ZORVAN.dll has the other calling convention */
    EXIT_NO_DRIVER = 127      /* Windows: no ZORVAN.dll (on Linux the loader ends with 127) */
};

/* The program that runs, as its lines on standard error name it:
   "ZorvanExampleC", "ZorvanDmaRate". Each program's main unit defines
   it. */
extern const char g_szProgramName[];

/* Ends the process with nExitCode. The only way the program ends other
   than returning from main. Defined apart (EndProcess.cpp), so that an
   in-process harness puts its own in its place. */
[[noreturn]] void EndProcess(int nExitCode);

/* The system's own word for asking a program for its usage text, besides
   --help and -h: "/?" on Windows; none elsewhere. */
bool IsSystemHelpWord(const char *szArgument);

/* How a message box shows a text from outside, such as the driver's:
   EscapeText's flags (Escape.h). */
extern const int BOX_ESCAPE_FLAGS;

/* Advises the memory manager that the malloc'd buffer will be filled and
   copied whole, so that it is backed with huge pages where the system has
   them. */
void AdviseHugePages(void *pBuffer, size_t nBytes);

/* Makes standard output carry the program's texts byte for byte. Called
   once, before anything is printed. */
void PrepareStandardOutput();

/* Opens the board in slot nSlot: ZorvanInitialize(nSlot, pnHandle,
   pnStatus), the program's first driver call. On Windows it first loads
   ZORVAN.dll, never from the current folder, and ends the process with
   EXIT_NO_DRIVER when there is none; on 32-bit Windows it ends the process
   with EXIT_CALL_CONVENTION, after a box shown by pfnShowBox, when the
   DLL's functions have the other calling convention than the program's. */
void OpenBoard(short nSlot, short *pnHandle, short *pnStatus,
               void (*pfnShowBox)(const char *szText));

/* The process exit code that reports the non-zero driver status nStatus:
   a non-zero code wherever the system keeps fewer bits than a status has. */
int ExitCodeFromStatus(int nStatus);

/* Whether the usage text asked for is shown in its box (Windows, where a
   program started from the desktop has no standard output to read), or
   written to standard output (elsewhere, for a pager or a file). */
extern const bool HELP_IN_A_BOX;

/* The line end of the texts that a user asks for (the version): the
   system's own. */
extern const char g_szTextLineEnd[];

/* Prints the line that names the driver library the program is bound to,
   and returns 0 when the library can be asked for its texts. On Linux it
   is the file that defines the ZorvanInitialize that the program calls.
   On Windows it is the ZORVAN.dll that OpenBoard would load, loaded the
   same way; without one it says so on standard error and returns
   EXIT_NO_DRIVER, and on 32-bit Windows, when the DLL's functions have
   the other calling convention, it says so and returns
   EXIT_CALL_CONVENTION. Opens no board. */
int PrintDriverLibrary();

#endif /* ZORVAN_PLATFORM_H */
