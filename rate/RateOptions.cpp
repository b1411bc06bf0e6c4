/*
 * RateOptions.cpp - the rate tool's command line, read whole before the
 * board is opened: the slot by the project's one slot reader, the sizes
 * and counts by its number readers, every refusal in a box that says why,
 * followed by the usage text.
 *
 *   ZorvanDmaRate <slot|address> [--direction read|write|both]
 *                 [--min SIZE] [--max SIZE] [--factor N] [--repetitions N]
 *                 [--csv FILE] [--plot FILE]
 */
#include <stdio.h>
#include <string.h>

#include "Messages.h"
#include "Numbers.h"
#include "HelpAndVersion.h"
#include "Rate.h"

// clang-format off
const char g_szRateUsage[] =
    "ZorvanDmaRate measures how fast a QT720/QT720E board moves data by DMA, over a range of sizes.\n"
    "Usage:\n"
    "ZorvanDmaRate <slot|address> [options]\n"
    "\n"
    "Where :<slot> - Under Windows: PCI/PXI slot number as shown by the PXI explorer\n"
    "<address> - Under Linux: Bus/device as displayed with lspci utility\n"
    "Options:\n"
    "\t--direction D  read (board to host, as DMA_READ), write (host to board, as DMA_WRITE) or both (default)\n"
    "\t--min SIZE  the smallest size in bytes, a multiple of 4 (default 4K)\n"
    "\t--max SIZE  the largest size (default 64M)\n"
    "\t--factor N  each size N times the last, 2 to 1024 (default 2)\n"
    "\t--repetitions N  transfers timed per size and direction, 1 to 10000 (default 5)\n"
    "\t--csv FILE  one row per transfer: bytes, direction, microseconds, bytes per second\n"
    "\t--plot FILE  the rate against the size, drawn by gnuplot (.png, .svg or .pdf)\n"
    "\t--help, --version  the usage text or the version, each alone as the only argument\n"
    "SIZE is decimal, or hexadecimal after 0x, with an optional K, M or G for 1024, 1024^2 or 1024^3 bytes.\n"
    "\tExample:\n"
    "\tZorvanDmaRate 7 --max 16M --csv rate.csv --plot rate.png\n";
// clang-format on

/* Room for a refusal: its words and two quoted arguments. */
static const int REFUSAL_SIZE = 768;
// Two arguments quoted at this size take at most 192 of the 768 bytes of REFUSAL_SIZE, which
// leaves the rest for the words.
static const int QUOTED_SIZE = 96;

/* The options that take a value, as the usage lists them. */
enum OPTION
{
    // The values index g_aOptions and the flags of options already given, so their order must be
    // that of the table's rows.
    OPT_DIRECTION,
    OPT_MIN,
    OPT_MAX,
    OPT_FACTOR,
    OPT_REPETITIONS,
    OPT_CSV,
    OPT_PLOT,
    // Stays last: it is the length of both arrays and also FindOption's answer for a name that is
    // not in the table.
    OPT_COUNT
};

struct OPTION_TEXT
{
    const char *szName;
    // Completes a sentence after "expected", so it is a phrase without a capital or a full stop.
    const char *szExpected;
};

// The ranges here are only words for the user; the limits of --factor and --repetitions are the
// numbers passed in ReadOption, and both places must change together.
static const OPTION_TEXT g_aOptions[OPT_COUNT] = {
    {"--direction", "read (board to host), write (host to board) or both"},
    {"--min", "a size in bytes from 4 to 4294967295 that is a multiple of 4, decimal or "
              "hexadecimal after 0x, with an optional K, M or G for 1024, 1024^2 or 1024^3"},
    {"--max", "a size in bytes from 4 to 4294967295, decimal or hexadecimal after 0x, with an "
              "optional K, M or G for 1024, 1024^2 or 1024^3"},
    {"--factor", "a whole number from 2 to 1024"},
    {"--repetitions", "a whole number from 1 to 10000"},
    {"--csv", "the name of the CSV file to write"},
    {"--plot", "the name of the plot file to write, ending in .png, .svg or .pdf"},
};

/* The refusal's box, then the usage text's, then the end. */
[[noreturn]] static void Refuse(const char *szWhy)
{
    DisplayMsg(szWhy);
    DisplayMsg(g_szRateUsage);
    // Callers rely on not coming back from here: they have no return after a refusal and would go
    // on with the refused value.
    EndProcess(EXIT_USAGE);
}

/* "The value "x" of --min is not a number: expected ..." */
[[noreturn]] static void RefuseValue(OPTION nOption, const char *szValue, const char *szProblem)
{
    char szQuoted[QUOTED_SIZE];
    QuoteArgument(szValue, szQuoted, (int)sizeof szQuoted);
    char szWhy[REFUSAL_SIZE];
    // For --min 6 this gives: The value "6" of --min is not a multiple of 4: expected a size in
    // bytes and so on. A text longer than the buffer is cut, not written past it.
    snprintf(szWhy, sizeof szWhy, "The value %s of %s %s: expected %s.", szQuoted,
             g_aOptions[nOption].szName, szProblem, g_aOptions[nOption].szExpected);
    Refuse(szWhy);
}

static const char *NumberProblem(NUMBER_RESULT result)
{
    // Called only with a result other than NUMBER_OK; whatever is not out of range counts as not a
    // number.
    return result == NUMBER_OUT_OF_RANGE ? "is out of range" : "is not a number";
}

static void ReadDirection(const char *szValue, RATE_OPTIONS *pOptions)
{
    // "both" sets both flags, while a word that matches nothing clears both, which is how the test
    // below recognises it. The comparison is exact, so "Read" is refused.
    pOptions->bBoardToHost = strcmp(szValue, "read") == 0 || strcmp(szValue, "both") == 0;
    pOptions->bHostToBoard = strcmp(szValue, "write") == 0 || strcmp(szValue, "both") == 0;
    if (!pOptions->bBoardToHost && !pOptions->bHostToBoard)
        RefuseValue(OPT_DIRECTION, szValue, "is not a direction");
}

static void ReadSize(OPTION nOption, const char *szValue, uint32_t *pdwSize)
{
    NUMBER_RESULT result = ParseSize(szValue, pdwSize);
    if (result != NUMBER_OK)
        RefuseValue(nOption, szValue, NumberProblem(result));
    /* A transfer moves whole 32-bit words, and every size of the sweep is
       a multiple of the smallest. */
    if (nOption == OPT_MIN && *pdwSize % 4 != 0)
        RefuseValue(nOption, szValue, "is not a multiple of 4");
}

static void ReadCount(OPTION nOption, const char *szValue, uint32_t nLowest, uint32_t nHighest,
                      uint32_t *pnValue)
{
    // The range given to ParseInteger comes from 32-bit limits, so a value it accepts keeps its
    // worth in the cast below.
    int64_t nValue = 0;
    NUMBER_RESULT result = ParseInteger(szValue, nLowest, nHighest, &nValue);
    if (result != NUMBER_OK)
        RefuseValue(nOption, szValue, NumberProblem(result));
    *pnValue = (uint32_t)nValue;
}

/* A file name goes into gnuplot's script inside single quotes, where only
   a quote needs escaping (doubled) and a line end would end the command:
   a control character is refused, and so is a plot name that gnuplot
   would take for a command to pipe its output to. */
static const char *ReadFileName(OPTION nOption, const char *szValue)
{
    // An empty value arrives from "--csv=" or from an empty argument; it is not null, so
    // ReadOption lets it through to here.
    if (*szValue == '\0')
        RefuseValue(nOption, szValue, "is empty");
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would
    // otherwise be negative and be refused as control characters.
    for (const char *pc = szValue; *pc != '\0'; ++pc)
        if ((unsigned char)*pc < 0x20 || *pc == 0x7F)
            RefuseValue(nOption, szValue, "holds a control character");
    if (nOption != OPT_PLOT)
        return szValue;
    if (*szValue == '|')
        RefuseValue(nOption, szValue, "begins with |, which gnuplot takes for a command");
    // DrawRatePlot puts PlotTerminal's answer into its script without a test for null, so a name
    // without a terminal must be stopped here, before the run.
    if (PlotTerminal(szValue) != nullptr)
        return szValue;
    RefuseValue(nOption, szValue, "does not end in .png, .svg or .pdf");
}

static OPTION FindOption(const char *szName)
{
    // Only whole names match: "--rep" is not taken for --repetitions.
    for (int n = 0; n < OPT_COUNT; ++n)
        if (strcmp(szName, g_aOptions[n].szName) == 0)
            return (OPTION)n;
    return OPT_COUNT;
}

[[noreturn]] static void RefuseUnknown(const char *szArgument)
{
    char szQuoted[QUOTED_SIZE];
    QuoteArgument(szArgument, szQuoted, (int)sizeof szQuoted);
    char szWhy[REFUSAL_SIZE];
    // snprintf returns the length the full text would have had, so nAt can pass the end of the
    // buffer. The tests against REFUSAL_SIZE keep the write position inside it and the remaining
    // size from wrapping round to a huge number.
    int nAt = snprintf(szWhy, sizeof szWhy, "Unknown option %s: expected one of ", szQuoted);
    for (int n = 0; n < OPT_COUNT && nAt < REFUSAL_SIZE; ++n)
        nAt += snprintf(szWhy + nAt, sizeof szWhy - (size_t)nAt, "%s, ", g_aOptions[n].szName);
    if (nAt < REFUSAL_SIZE)
        snprintf(szWhy + nAt, sizeof szWhy - (size_t)nAt, "--help or --version (alone).");
    Refuse(szWhy);
}

/* The value of one option, given once. */
static void ReadOption(OPTION nOption, const char *szValue, bool *pbGiven, RATE_OPTIONS *pOptions)
{
    char szWhy[REFUSAL_SIZE];
    // Repeats are counted by option, not by spelling, so "--min=4K --min 8K" is refused as well.
    if (pbGiven[nOption])
    {
        snprintf(szWhy, sizeof szWhy, "The option %s is given twice: give each option once.",
                 g_aOptions[nOption].szName);
        Refuse(szWhy);
    }
    pbGiven[nOption] = true;
    // Null means that the option was the last argument and had no equals sign.
    if (szValue == nullptr)
    {
        snprintf(szWhy, sizeof szWhy, "The option %s needs a value: expected %s.",
                 g_aOptions[nOption].szName, g_aOptions[nOption].szExpected);
        Refuse(szWhy);
    }
    switch (nOption)
    {
    case OPT_DIRECTION:
        ReadDirection(szValue, pOptions);
        break;
    case OPT_MIN:
        ReadSize(nOption, szValue, &pOptions->dwSmallest);
        break;
    case OPT_MAX:
        // The largest size need not be a multiple of 4, as it only bounds the sweep and is not
        // itself a transfer size unless the sweep lands on it.
        ReadSize(nOption, szValue, &pOptions->dwLargest);
        break;
    case OPT_FACTOR:
        ReadCount(nOption, szValue, 2, 1024, &pOptions->nFactor);
        break;
    case OPT_REPETITIONS:
        ReadCount(nOption, szValue, 1, 10000, &pOptions->nRepetitions);
        break;
    case OPT_CSV:
        // The pointer kept is the one into argv, not a copy, so the argument's text must stay
        // unchanged while the options are in use.
        pOptions->szCsv = ReadFileName(nOption, szValue);
        break;
    case OPT_PLOT:
        pOptions->szPlot = ReadFileName(nOption, szValue);
        break;
    // Not reached from ReadRateOptions, which refuses an unknown name before it calls this method.
    case OPT_COUNT:
        break;
    }
}

// Takes the arguments in one pass from left to right and refuses at the first fault. Checks that
// need the whole line, a missing slot and the order of the two sizes, wait until after the loop.
// Fields whose option is not given keep the defaults of RATE_OPTIONS.
void ReadRateOptions(int argc, char *argv[], RATE_OPTIONS *pOptions)
{
    if (argc <= 1)
    {
        DisplayMsg(g_szRateUsage);
        EndProcess(EXIT_USAGE);
    }
    bool abGiven[OPT_COUNT] = {};
    const char *szSlot = nullptr;
    for (int n = 1; n < argc; ++n)
    {
        const char *szArgument = argv[n];
        /* Help and the version are answered alone (main), as the
           program answers them. */
        if (IsHelpRequest(szArgument) || IsVersionRequest(szArgument))
        {
            char szQuoted[QUOTED_SIZE];
            QuoteArgument(szArgument, szQuoted, (int)sizeof szQuoted);
            char szWhy[REFUSAL_SIZE];
            snprintf(szWhy, sizeof szWhy, "%s is asked for alone, as the only argument.", szQuoted);
            Refuse(szWhy);
        }
        if (szArgument[0] == '-' && szArgument[1] == '-')
        {
            /* --name=value or --name value */
            const char *szEqual = strchr(szArgument, '=');
            // Splits at the first equals sign, so "--csv=a=b.csv" names the file a=b.csv.
            std::string sName(szArgument,
                              szEqual ? (size_t)(szEqual - szArgument) : strlen(szArgument));
            OPTION nOption = FindOption(sName.c_str());
            if (nOption == OPT_COUNT)
                RefuseUnknown(szArgument);
            // Without an equals sign the next argument is consumed whatever it looks like: in
            // "--csv --help" the file is named --help, and the test for help above does not see
            // it.
            const char *szValue = szEqual ? szEqual + 1 : (n + 1 < argc ? argv[++n] : nullptr);
            ReadOption(nOption, szValue, abGiven, pOptions);
            continue;
        }
        // Whatever does not begin with two dashes is taken for the slot, an argument with a single
        // dash included.
        char szQuoted[QUOTED_SIZE];
        QuoteArgument(szArgument, szQuoted, (int)sizeof szQuoted);
        char szWhy[REFUSAL_SIZE];
        if (szSlot != nullptr)
        {
            char szSlotQuoted[QUOTED_SIZE];
            QuoteArgument(szSlot, szSlotQuoted, (int)sizeof szSlotQuoted);
            snprintf(szWhy, sizeof szWhy,
                     "Unexpected argument %s after the slot or address %s: expected an option.",
                     szQuoted, szSlotQuoted);
            Refuse(szWhy);
        }
        szSlot = szArgument;
        NUMBER_RESULT result = ParseSlot(szSlot, &pOptions->nSlot);
        if (result != NUMBER_OK)
        {
            snprintf(szWhy, sizeof szWhy, "The slot or address %s %s: expected %s.", szQuoted,
                     SlotProblem(result), SlotForms());
            Refuse(szWhy);
        }
    }
    char szWhy[REFUSAL_SIZE];
    if (szSlot == nullptr)
    {
        snprintf(szWhy, sizeof szWhy, "No slot or address: expected %s.", SlotForms());
        Refuse(szWhy);
    }
    // Compared only now because the two options may come in either order and one may be a default:
    // "--max 2K" alone is refused, since the smallest is then still 4096. Equal sizes pass and
    // give a sweep of one size.
    if (pOptions->dwSmallest > pOptions->dwLargest)
    {
        snprintf(szWhy, sizeof szWhy,
                 "The smallest size, %lu bytes (--min), is larger than the largest, %lu bytes "
                 "(--max).",
                 (unsigned long)pOptions->dwSmallest, (unsigned long)pOptions->dwLargest);
        Refuse(szWhy);
    }
}

std::vector<uint32_t> SweepSizes(const RATE_OPTIONS &options)
{
    std::vector<uint32_t> adwSizes;
    // Counted in 64 bits so that the product can pass the largest 32-bit size and end the loop:
    // 2147483648 times 2 would wrap to 0 in 32 bits and never stop. From 4K to 20K with factor 2
    // the sizes are 4096, 8192 and 16384; 20480 itself is not added.
    for (uint64_t qwSize = options.dwSmallest; qwSize <= options.dwLargest;
         qwSize *= options.nFactor)
        adwSizes.push_back((uint32_t)qwSize);
    return adwSizes;
}
