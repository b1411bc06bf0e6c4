/*
 * Windows.cpp - the program's part of Windows beyond windows.h itself: the
 * DMA buffers' pages, standard output and the process exit code.
 */
#include "platform/Platform.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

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
