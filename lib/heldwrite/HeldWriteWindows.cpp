/*
 * HeldWriteWindows.cpp - the write of a library that lives in another
 * program's process, on Windows: a refused write raises nothing there,
 * so only the whole text is seen to.
 */
#include "HeldWrite.h"

#include <windows.h>

bool WriteHeld(HeldFile file, const void *pData, size_t nBytes)
{
    const char *pc = (const char *)pData;
    while (nBytes > 0)
    {
        DWORD dwWritten = 0;
        DWORD dwChunk = nBytes > 0x40000000 ? 0x40000000 : (DWORD)nBytes;
        if (!WriteFile((HANDLE)file, pc, dwChunk, &dwWritten, NULL))
            return false;
        if (dwWritten == 0)
        {
            SetLastError(ERROR_HANDLE_DISK_FULL);
            return false;
        }
        pc += dwWritten;
        nBytes -= dwWritten;
    }
    return true;
}
