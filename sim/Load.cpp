/*
 * Load.cpp - FPGA configuration loads: the file is opened and read as a
 * driver would, then progress rises with time to exactly 100, or follows
 * the script of ZORVAN_SIM_LOAD_SCRIPT query by query.
 */
#include <errno.h>
#include <string.h>

#include "SimInternal.h"

namespace zsim
{

/* The board keeps the name, not the host's path to it. */
static std::string BaseName(const std::string &sPath)
{
    // Both separators count on any host, so "C:\fw\a.bin" and "fw/a.bin" both give "a.bin"; a path
    // without one is kept whole.
    size_t nSlash = sPath.find_last_of("/\\");
    return nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1);
}

// The arguments are checked and the file is read to its end before board.load is touched, so a
// refused load leaves the previous one and its progress as they were.
short StartLoad(SimState &st, Board &board, int nTarget, const char *szFileName, int nMode)
{
    if (nTarget != 0 && nTarget != 1)
        return Fail(ZV_BAD_TARGET,
                    FormatText("Unknown load target %d (0 volatile, 1 EEPROM)", nTarget));
    if (nMode != 1)
        return Fail(ZV_BAD_ARGUMENT, FormatText("Unknown load mode %d (only 1)", nMode));
    if (!szFileName)
        return Fail(ZV_NULL_POINTER, "Null configuration file name");
    FILE *pf = fopen(szFileName, "rb");
    if (!pf)
        return Fail(ZV_FILE_ERROR, FormatText("Cannot open configuration file \"%s\": %s",
                                              szFileName, strerror(errno)));
    char abyChunk[4096];
    // A short read means either the end of the file or an error; ferror tells them apart below.
    while (fread(abyChunk, 1, sizeof abyChunk, pf) == sizeof abyChunk)
    {
    }
    bool bFailed = ferror(pf) != 0;
    // Saved before fclose, which may change errno.
    int nError = errno;
    fclose(pf);
    if (bFailed)
        return Fail(ZV_FILE_ERROR, FormatText("Cannot read configuration file \"%s\": %s",
                                              szFileName, strerror(nError)));

    LoadState &load = board.load;
    load.bStarted = true;
    load.bHaveLoaded = true;
    load.nTarget = nTarget;
    load.sFile = BaseName(szFileName);
    load.tStart = Clock::now();
    load.nDurationMs = nTarget == 0 ? st.ctl.nLoadVolatileMs : st.ctl.nLoadEepromMs;
    // Every new load plays the script from its first entry again.
    load.nQueries = 0;
    return ZV_OK;
}

short QueryLoad(SimState &st, Board &board, short *pnPercent)
{
    LoadState &load = board.load;
    if (!load.bStarted)
        return Fail(ZV_NO_LOAD,
                    FormatText("No configuration load was started on %s", Describe(board).c_str()));
    const std::vector<ScriptEntry> &vScript = st.ctl.vLoadScript;
    if (!vScript.empty())
    {
        // The last entry repeats once the script runs out: with 3 entries, queries 0 to 4 use
        // entries 0, 1, 2, 2, 2.
        size_t nEntry = load.nQueries < vScript.size() ? load.nQueries : vScript.size() - 1;
        load.nQueries++;
        *pnPercent = vScript[nEntry].nPercent;
        // The percentage has been stored by now, so the caller gets it even with a failing status.
        if (vScript[nEntry].nStatus == 0)
            return ZV_OK;
        return Fail(vScript[nEntry].nStatus,
                    FormatText("Load status of %s scripted by ZORVAN_SIM_LOAD_SCRIPT (entry %zu, "
                               "status %d)",
                               Describe(board).c_str(), nEntry + 1, vScript[nEntry].nStatus));
    }
    load.nQueries++;
    long long llElapsed =
        (long long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - load.tStart)
            .count();
    // Stays 100 for a zero duration or once the time is up. Division rounds down, so 1999 of 2000
    // ms gives 99 and 100 never comes early.
    long long llPercent = 100;
    if (load.nDurationMs > 0 && llElapsed < load.nDurationMs)
        llPercent = llElapsed * 100 / load.nDurationMs;
    *pnPercent = (short)llPercent;
    return ZV_OK;
}

} // namespace zsim
