/*
 * Posix.cpp - the program's part of a POSIX system: how a box shows a
 * text from outside, opening the board, the DMA buffers' pages, standard
 * output, the process exit code, how help is shown and the driver library
 * that --version names.
 * (The Windows user interface's stand-in is WinUiStandIn.cpp.)
 */
#include "platform/Platform.h"

#include "Escape.h"
#include "Zorvan.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

const bool HELP_IN_A_BOX = false;
const char g_szTextLineEnd[] = "\n";

/* The box is a terminal's text: bytes from 0x80 on are UTF-8 or escaped. */
const int BOX_ESCAPE_FLAGS = ESCAPE_BOX;

void OpenBoard(short nSlot, short *pnHandle, short *pnStatus, void (*)(const char *))
{
    /* The system's loader found libZORVAN before main, or ended the
       process with 127. */
    ZorvanInitialize(nSlot, pnHandle, pnStatus);
}

bool IsSystemHelpWord(const char *)
{
    return false;
}

void AdviseHugePages(void *pBuffer, size_t nBytes)
{
#if defined(MADV_HUGEPAGE)
    /* Without it Linux backs a buffer with 4 KiB pages on first touch, and
       the page faults of a 1 GiB test cost more than its fill, copies and
       compare together. Only the whole 2 MiB pages inside the buffer can be
       huge; the advice is only advice, a kernel that declines leaves the
       buffer as it was. */
    const uintptr_t HUGE_PAGE = (uintptr_t)2 << 20;
    uintptr_t uStart = ((uintptr_t)pBuffer + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    uintptr_t uEnd = ((uintptr_t)pBuffer + nBytes) & ~(HUGE_PAGE - 1);
    if (uEnd > uStart)
        madvise((void *)uStart, uEnd - uStart, MADV_HUGEPAGE);
#else
    /* A system without the advice keeps the pages as it gives them. */
    (void)pBuffer;
    (void)nBytes;
#endif
}

void PrepareStandardOutput()
{
    /* POSIX streams do not translate line ends. A closed standard output
       is held by a descriptor that refuses writes: left free, the next
       file that the driver opens (its trace, say) would take its number
       and receive the program's output. */
    if (fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF)
    {
        int fd = open("/dev/null", O_RDONLY);
        if (fd >= 0 && fd != STDOUT_FILENO)
        {
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
    }
}

int ExitCodeFromStatus(int nStatus)
{
    /* Only the low 8 bits of an exit code reach the parent: a status such
       as 256 would read as success. */
    return (nStatus & 0xFF) == 0 ? 1 : nStatus;
}

int PrintDriverLibrary()
{
    /* The address that the program calls, as the loader bound it: in a
       position-independent program, the definition that the loader chose,
       LD_PRELOAD and LD_LIBRARY_PATH included. A program built without
       position-independent code takes a library function's address from a
       stub of its own instead, which dladdr names the program for: the
       loader bound the call to the first object after the program that
       defines the function, which RTLD_NEXT finds. Found nowhere after the
       program, the function is the program's own (a build that links a
       driver in). */
    Dl_info info;
    Dl_info own;
    bool bFound = dladdr((void *)&ZorvanInitialize, &info) != 0 && info.dli_fname != NULL;
    if (bFound && dladdr((void *)&PrintDriverLibrary, &own) != 0 && info.dli_fbase == own.dli_fbase)
    {
        void *pfnNext = dlsym(RTLD_NEXT, "ZorvanInitialize");
        Dl_info next;
        if (pfnNext != NULL && dladdr(pfnNext, &next) != 0 && next.dli_fname != NULL)
            info = next;
    }
    if (!bFound)
    {
        printf("Driver library: not known: the loader names no file for ZorvanInitialize%s",
               g_szTextLineEnd);
        return 0;
    }
    /* The loader's name may be relative, or lead through "..": the file
       itself is what a user looks for. A folder's name is outside text. */
    char szReal[PATH_MAX];
    const char *szFile = realpath(info.dli_fname, szReal) != NULL ? szReal : info.dli_fname;
    printf("Driver library: %s%s", EscapedText(szFile, ESCAPE_LINE).c_str(), g_szTextLineEnd);
    return 0;
}
