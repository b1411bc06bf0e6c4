/*
 * Win32.cpp - what the Windows build needs beyond windows.h itself.
 */
#include "platform/Platform.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

void PrepareStandardOutput()
{
    /* A text-mode stream would turn the program's "\r\n" into "\r\r\n". */
    _setmode(_fileno(stdout), _O_BINARY);
}
