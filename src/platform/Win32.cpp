/*
 * Win32.cpp - what the Windows build needs beyond windows.h itself.
 */
#include "platform/Platform.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

void PrepareStandardOutput()
{
    /* A text-mode stream would turn the program's "\r\n" into "\r\r\n".
       A process started without standard output has no descriptor to set:
       its writes fail, and the end of the run reports that. */
    int fd = _fileno(stdout);
    if (fd >= 0)
        _setmode(fd, _O_BINARY);
}
