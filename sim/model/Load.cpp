/*
 * Load.cpp - FPGA configuration loads: the file is checked and read
 * through as a driver would, outside the library's lock, then progress
 * rises with time to exactly 100.
 */
#include "Escape.h"
#include "SimModel.h"

namespace zsim
{

/* No FPGA configuration comes near this; a larger file is a mistake. */
static const uint64_t MAX_CONFIGURATION_BYTES = 256ULL << 20;

// Checks run in a fixed order and the first bad argument alone is recorded, so target 2 with a
// null name gives ZV_BAD_TARGET. The null test must pass before ReadConfiguration or StartLoad
// gets the name, since both use it unchecked.
short CheckLoadArguments(int nTarget, const char *szFileName, int nMode)
{
    if (nTarget != 0 && nTarget != 1)
        return Fail(ZV_BAD_TARGET,
                    FormatText("Unknown load target %d (0 volatile, 1 EEPROM)", nTarget));
    if (nMode != 1)
        return Fail(ZV_BAD_ARGUMENT, FormatText("Unknown load mode %d (only 1)", nMode));
    if (!szFileName)
        return Fail(ZV_NULL_POINTER, "Null configuration file name");
    return ZV_OK;
}

/* The program shows a driver's text from a buffer of 128 bytes with its
   NUL. */
static const size_t ERROR_TEXT_BYTES = 127;

/* "REASON: "NAME"": the file name shown escaped, as a name from outside
   is (Escape.h). A long name gives way in its middle, so that the text
   fits the program's buffer with its reason, and the name with its start
   and its end. */
static short FailNamingFile(const std::string &sReason, const char *szFileName)
{
    const size_t nFrame = sReason.size() + sizeof ": \"\"" - 1;
    size_t nRoom = ERROR_TEXT_BYTES > nFrame ? ERROR_TEXT_BYTES - nFrame : 0;
    return Fail(ZV_FILE_ERROR, sReason + ": \"" +
                                   EscapedText(szFileName, ESCAPE_LINE | ESCAPE_PART, nRoom) +
                                   "\"");
}

/* Each text gives its reason before the file name, which may be long. */
short ReadConfiguration(const char *szFileName)
{
    uint64_t qwBytes = 0;
    std::string sReason;
    switch (ReadConfigurationFile(szFileName, MAX_CONFIGURATION_BYTES, &qwBytes, &sReason))
    {
    case FILE_READ_OK:
        return ZV_OK;
    case FILE_CANNOT_OPEN:
        return FailNamingFile("Cannot open configuration file: " + sReason, szFileName);
    case FILE_NOT_REGULAR:
        return FailNamingFile("Configuration file is not a regular file but " + sReason,
                              szFileName);
    case FILE_EMPTY:
        return FailNamingFile("Configuration file is empty", szFileName);
    case FILE_TOO_LARGE:
        return FailNamingFile(FormatText("Configuration file is larger than 256 MiB (%llu bytes)",
                                         (unsigned long long)qwBytes),
                              szFileName);
    case FILE_CANNOT_READ:
        break;
    }
    return FailNamingFile("Cannot read configuration file: " + sReason, szFileName);
}

// No timer or thread runs the load: this stores the start time and duration, and QueryLoad works
// out progress from them. A second load on the board overwrites the first.
void StartLoad(SimState &st, Board &board, int nTarget, const char *szFileName)
{
    LoadState &load = board.load;
    load.bStarted = true;
    load.nTarget = nTarget;
    load.sFile = FileNameOfPath(szFileName); /* the name, not the host's path */
    load.tStart = Clock::now();
    load.nDurationMs = nTarget == 0 ? st.chassis.nLoadVolatileMs : st.chassis.nLoadEepromMs;
    // Must be cleared on a restart, or AnswerLoad would take the new load for one already kept and
    // skip KeepLoadCompleted.
    load.bCompleted = false;
    KeepLoadStarted(st, board, nTarget);
}

short AnswerLoad(SimState &st, Board &board, short nPercent, short *pnPercent)
{
    *pnPercent = nPercent;
    LoadState &load = board.load;
    // The flag makes KeepLoadCompleted run once per load, however many later queries answer 100.
    if (nPercent == 100 && !load.bCompleted)
    {
        load.bCompleted = true;
        KeepLoadCompleted(st, board, load.nTarget, load.sFile);
    }
    return ZV_OK;
}

short QueryLoad(SimState &st, Board &board, short *pnPercent)
{
    LoadState &load = board.load;
    // This failure leaves *pnPercent unwritten.
    if (!load.bStarted)
        return Fail(ZV_NO_LOAD,
                    FormatText("No configuration load was started on %s", Describe(board).c_str()));
    long long llElapsed =
        (long long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - load.tStart)
            .count();
    long long llPercent = 100;
    // Division rounds down, so 100 appears only once the full duration has passed: with 8000 ms,
    // 7999 ms gives 799900 / 8000 = 99. A duration of 0 skips the division and answers 100 at
    // once.
    if (load.nDurationMs > 0 && llElapsed < load.nDurationMs)
        llPercent = llElapsed * 100 / load.nDurationMs;
    return AnswerLoad(st, board, (short)llPercent, pnPercent);
}

} // namespace zsim
