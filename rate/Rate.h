/*
 * Rate.h - ZorvanDmaRate, the DMA rate tool: what its files share. The
 * run's state lives in main's locals (ZorvanDmaRate.cpp); RateOptions.cpp
 * reads the command line, RateReport.cpp works out and writes the table
 * and the CSV, RatePlot.cpp has gnuplot draw the plot, and platform/ holds
 * what differs between the systems.
 */
#ifndef ZORVAN_RATE_H
#define ZORVAN_RATE_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "DmaTransfer.h"

/* The tool's own exit codes, beside those it shares with ZorvanExampleC
   (Messages.h: 1 usage, 2 a differing word, 3 no DMA, 5 no buffers, 7
   standard output lost, 8 and 127 the driver library). */
enum
{
    EXIT_NO_PLOT = 9,    /* the plot was not made; the table and the CSV were */
    EXIT_CSV_FAILED = 10 /* the CSV file could not be written */
};

/* The command line, read whole before the board is opened. */
struct RATE_OPTIONS
{
    short nSlot = 0;
    bool bBoardToHost = true;
    bool bHostToBoard = true;
    uint32_t dwSmallest = 4u << 10;
    uint32_t dwLargest = 64u << 20;
    uint32_t nFactor = 2;
    uint32_t nRepetitions = 5;
    const char *szCsv = nullptr;  /* null: no CSV */
    const char *szPlot = nullptr; /* null: no plot */
};

/* The usage text, in a box after a refusal, and on standard output (in a
   box on Windows) when asked for. */
extern const char g_szRateUsage[];

/* Reads the command line into *pOptions. A command line that is not
   understood ends the process after a box that says why and the usage
   text, with EXIT_USAGE; so does help or --version among other
   arguments (main answers them alone). */
void ReadRateOptions(int argc, char *argv[], RATE_OPTIONS *pOptions);

/* The sizes of the sweep: the smallest, each next one the factor times
   the last, none past the largest. */
std::vector<uint32_t> SweepSizes(const RATE_OPTIONS &options);

/* One timed transfer. */
struct RATE_SAMPLE
{
    uint32_t dwBytes;
    DMA_DIRECTION nDirection;
    double dMicroseconds;
};

/* "read" (board to host) or "write" (host to board), as the table, the
   CSV and the command line name the direction. */
const char *DirectionName(DMA_DIRECTION nDirection);

/* The table on standard output: its header, and the line of the nCount
   samples of one size and direction. */
void PrintRateHeader();
void PrintRateLine(const RATE_SAMPLE *pSamples, size_t nCount);

/* The CSV file, with its header row; null after a box saying why it
   cannot be created. */
FILE *CreateCsv(const char *szPath);
/* One row of the CSV, its line end included: the same text goes into the
   file and to the plot. */
std::string CsvRow(const RATE_SAMPLE &sample);
extern const char g_szCsvHeader[];
/* Closes the CSV file; false after a box saying that some of it was not
   written, and why: nEarlierError, the reason of a flush that failed
   before, or else the close's own. */
bool CloseCsv(FILE *pfCsv, const char *szPath, int nEarlierError);

/* The median rate of the nCount samples of one size and direction, in
   bytes per second. */
double MedianRate(const RATE_SAMPLE *pSamples, size_t nCount);

/* gnuplot's terminal for the plot file szPlot, chosen by its ending:
   .png, .svg or .pdf in any letter case; null for any other name. */
const char *PlotTerminal(const char *szPlot);

/* Has gnuplot draw the rate against the size from the samples' CSV rows
   into szPlot, titled with the board's summary. Returns 0, or
   EXIT_NO_PLOT after one line on standard error that says why the plot
   was not made. */
int DrawRatePlot(const char *szPlot, const char *szSummary,
                 const std::vector<RATE_SAMPLE> &aSamples);

#endif /* ZORVAN_RATE_H */
