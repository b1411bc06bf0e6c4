/*
 * ZorvanDmaRate.cpp - the DMA rate tool: times the DMA transfers of the
 * DMA tests' own sequences over a range of sizes, both ways, and reports
 * the rates in a table, a CSV file and a plot.
 *
 *   ZorvanDmaRate <slot|address> [options]      (RateOptions.cpp)
 *
 * Each transfer is one run of DMA_READ's or DMA_WRITE's sequence
 * (src/DmaTransfer.cpp), its data compared as the DMA test compares it;
 * only the transfer call is timed. The run's state lives in main's locals.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "DmaTransfer.h"
#include "HelpAndVersion.h"
#include "Messages.h"
#include "Operations.h"
#include "Rate.h"
#include "Zorvan.h"
#include "platform/Platform.h"
#include "platform/RatePlatform.h"

const char g_szProgramName[] = "ZorvanDmaRate";

/* Rewrites the progress line on standard error (a terminal): what runs
   now, or nothing, to clear it before the table goes on. */
static void ShowProgress(const char *szText)
{
    /* As wide as the longest line: "4294967292 bytes, write: 10000 of 10000" */
    fprintf(stderr, "\r%-48s\r%s", "", szText);
    fflush(stderr);
}

int main(int argc, char *argv[])
{
    PrepareStandardOutput();
    /* Asked for as the only argument, help and the version are answered
       alone, as the program answers them. */
    if (argc == 2 && IsHelpRequest(argv[1]))
        return ShowHelp(g_szRateUsage);
    if (argc == 2 && IsVersionRequest(argv[1]))
        return PrintVersion(g_szProgramName);
    RATE_OPTIONS options;
    ReadRateOptions(argc, argv, &options);
    std::vector<uint32_t> adwSizes = SweepSizes(options);

    /* A file that cannot be written is told before the board is touched. */
    FILE *pfCsv = nullptr;
    if (options.szCsv != nullptr && (pfCsv = CreateCsv(options.szCsv)) == nullptr)
        return FinishOutput(EXIT_CSV_FAILED);

    short nHandle = 0;
    short nStatus = 0;
    OpenBoard(options.nSlot, &nHandle, &nStatus, DisplayMsg);
    CheckStatus(nStatus);
    char szSummary[SUMMARY_SIZE + DRIVER_ROOM];
    PrintBoardSummary(nHandle, szSummary, SUMMARY_SIZE, &nStatus);
    short nBoardType = 0;
    RequireDmaBoard(g_szProgramName, nHandle, &nBoardType, &nStatus);

    uint32_t *padwDataWr = nullptr;
    uint32_t *padwDataRd = nullptr;
    AllocateDmaBuffers(adwSizes.back(), &padwDataWr, &padwDataRd);
    PrintRateHeader();

    std::vector<DMA_DIRECTION> anDirections;
    if (options.bBoardToHost)
        anDirections.push_back(DMA_BOARD_TO_HOST);
    if (options.bHostToBoard)
        anDirections.push_back(DMA_HOST_TO_BOARD);
    bool bProgress = StandardErrorIsTerminal();
    uint32_t dwData = 0;
    std::vector<RATE_SAMPLE> aSamples;
    int nResult = 0;
    int nCsvError = 0; /* the reason of the first write to the CSV file that failed */
    for (size_t nSize = 0; nSize < adwSizes.size() && nResult == 0; ++nSize)
    {
        for (size_t nWay = 0; nWay < anDirections.size() && nResult == 0; ++nWay)
        {
            size_t nFirst = aSamples.size();
            for (uint32_t nRepetition = 1; nRepetition <= options.nRepetitions; ++nRepetition)
            {
                char szNow[96];
                snprintf(szNow, sizeof szNow, "%lu bytes, %s: %lu of %lu",
                         (unsigned long)adwSizes[nSize], DirectionName(anDirections[nWay]),
                         (unsigned long)nRepetition, (unsigned long)options.nRepetitions);
                if (bProgress)
                    ShowProgress(szNow);
                std::chrono::nanoseconds elapsed;
                nResult = RunDmaSequence(anDirections[nWay], nHandle, adwSizes[nSize], &dwData,
                                         padwDataWr, padwDataRd, &elapsed, &nStatus);
                if (nResult != 0)
                {
                    if (bProgress)
                        ShowProgress("");
                    FlushOutput();
                    fprintf(stderr, "%s: the data of the transfer of %s differ\n", g_szProgramName,
                            szNow);
                    break;
                }
                aSamples.push_back({adwSizes[nSize], anDirections[nWay], elapsed.count() / 1e3});
                if (pfCsv != nullptr)
                    fputs(CsvRow(aSamples.back()).c_str(), pfCsv);
            }
            if (nResult != 0)
                break;
            if (bProgress)
                ShowProgress("");
            PrintRateLine(&aSamples[nFirst], aSamples.size() - nFirst);
            if (pfCsv != nullptr && fflush(pfCsv) != 0 && nCsvError == 0)
                nCsvError = errno != 0 ? errno : EIO;
        }
    }
    free(padwDataWr);
    free(padwDataRd);

    if (pfCsv != nullptr && !CloseCsv(pfCsv, options.szCsv, nCsvError) && nResult == 0)
        nResult = EXIT_CSV_FAILED;
    if (options.szPlot != nullptr && nResult == 0)
        nResult = DrawRatePlot(options.szPlot, szSummary, aSamples);
    return FinishOutput(nResult);
}
