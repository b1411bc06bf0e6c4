/*
 * ConfigurationFile.cpp - the checks of a configuration file that a load
 * names, on every host: a regular file of 1 to the largest size, read
 * through as a driver streams the file to the board. The platform's files
 * open, size and read it.
 */
#include "SimPlatform.h"

namespace zsim
{

static const size_t READ_CHUNK = 1 << 16;

FILE_CHECK ReadConfigurationFile(const char *szPath, uint64_t qwMaxBytes, uint64_t *pqwBytes,
                                 std::string *psReason)
{
    HostFile file = OpenHostFile(szPath, psReason);
    if (file == NO_HOST_FILE)
        return FILE_CANNOT_OPEN;
    uint64_t qwSize = 0;
    FILE_CHECK nResult = RegularFileSize(file, &qwSize, psReason);
    if (nResult == FILE_READ_OK && qwSize == 0)
        nResult = FILE_EMPTY;
    else if (nResult == FILE_READ_OK && qwSize > qwMaxBytes)
    {
        *pqwBytes = qwSize;
        nResult = FILE_TOO_LARGE;
    }
    else if (nResult == FILE_READ_OK)
    {
        /* A file that grows while it is read stops at the limit. */
        char abyChunk[READ_CHUNK];
        uint64_t qwTotal = 0;
        for (;;)
        {
            long nRead = ReadHostFile(file, abyChunk, sizeof abyChunk, psReason);
            if (nRead < 0)
            {
                nResult = FILE_CANNOT_READ;
                break;
            }
            qwTotal += (uint64_t)nRead;
            if (nRead == 0 || qwTotal > qwMaxBytes)
                break;
        }
        *pqwBytes = qwTotal;
        if (nResult == FILE_READ_OK && qwTotal > qwMaxBytes)
            nResult = FILE_TOO_LARGE;
        else if (nResult == FILE_READ_OK && qwTotal == 0)
            nResult = FILE_EMPTY;
    }
    CloseHostFile(file);
    return nResult;
}

} // namespace zsim
