/*
 * RateReport.cpp - what the rate tool makes of its timed transfers: the
 * median, smallest and largest rate and the median time of each size and
 * direction in a table on standard output, and every transfer as a row of
 * the CSV file. MB is 10^6 bytes.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cerrno>

#include "Messages.h"
#include "Rate.h"

const char g_szCsvHeader[] = "bytes,direction,microseconds,bytes_per_second\n";

const char *DirectionName(DMA_DIRECTION nDirection)
{
    return nDirection == DMA_BOARD_TO_HOST ? "read" : "write";
}

/* Bytes per second; infinite for a transfer that the clock saw take no
   time. */
static double RateOf(const RATE_SAMPLE &sample)
{
    return sample.dMicroseconds > 0 ? sample.dwBytes * 1e6 / sample.dMicroseconds : INFINITY;
}

/* The middle of the sorted values, or the mean of the two middle ones. */
static double Median(std::vector<double> ad)
{
    std::sort(ad.begin(), ad.end());
    size_t n = ad.size();
    return n % 2 != 0 ? ad[n / 2] : (ad[n / 2 - 1] + ad[n / 2]) / 2;
}

static std::vector<double> RatesOf(const RATE_SAMPLE *pSamples, size_t nCount)
{
    std::vector<double> adRates;
    for (size_t n = 0; n < nCount; ++n)
        adRates.push_back(RateOf(pSamples[n]));
    return adRates;
}

double MedianRate(const RATE_SAMPLE *pSamples, size_t nCount)
{
    return Median(RatesOf(pSamples, nCount));
}

/* A rate in MB/s in a column of nWidth, "inf" when it is infinite. */
static void PrintMegabytes(int nWidth, double dRate)
{
    if (isinf(dRate))
        printf(" %*s", nWidth, "inf");
    else
        printf(" %*.1f", nWidth, dRate / 1e6);
}

/* Wide enough for 4294967295 bytes, 99999999.9 MB/s and a time of a
   thousand seconds. */
static const int BYTES_WIDTH = 10;
static const int DIRECTION_WIDTH = 9;
static const int RATE_WIDTH = 12;
static const int TIME_WIDTH = 13;

void PrintRateHeader()
{
    printf("%*s  %-*s %*s %*s %*s %*s\n", BYTES_WIDTH, "bytes", DIRECTION_WIDTH, "direction",
           RATE_WIDTH, "MB/s median", RATE_WIDTH, "min", RATE_WIDTH, "max", TIME_WIDTH,
           "median us");
    FlushOutput();
}

void PrintRateLine(const RATE_SAMPLE *pSamples, size_t nCount)
{
    std::vector<double> adRates = RatesOf(pSamples, nCount);
    std::vector<double> adTimes;
    for (size_t n = 0; n < nCount; ++n)
        adTimes.push_back(pSamples[n].dMicroseconds);
    printf("%*lu  %-*s", BYTES_WIDTH, (unsigned long)pSamples[0].dwBytes, DIRECTION_WIDTH,
           DirectionName(pSamples[0].nDirection));
    PrintMegabytes(RATE_WIDTH, Median(adRates));
    PrintMegabytes(RATE_WIDTH, *std::min_element(adRates.begin(), adRates.end()));
    PrintMegabytes(RATE_WIDTH, *std::max_element(adRates.begin(), adRates.end()));
    printf(" %*.2f\n", TIME_WIDTH, Median(adTimes));
    FlushOutput();
}

/* "The CSV file "x" cannot be written: reason." */
static void ShowCsvFailure(const char *szPath, const char *szWhat, int nError)
{
    char szQuoted[96];
    QuoteArgument(szPath, szQuoted, (int)sizeof szQuoted);
    char szText[256];
    snprintf(szText, sizeof szText, "The CSV file %s %s: %s.", szQuoted, szWhat,
             nError != 0 ? strerror(nError) : "the system gave no reason");
    DisplayMsg(szText);
}

FILE *CreateCsv(const char *szPath)
{
    errno = 0;
    FILE *pfCsv = fopen(szPath, "wb");
    if (pfCsv == nullptr)
    {
        ShowCsvFailure(szPath, "cannot be created", errno);
        return nullptr;
    }
    fputs(g_szCsvHeader, pfCsv);
    return pfCsv;
}

std::string CsvRow(const RATE_SAMPLE &sample)
{
    char szRow[128];
    double dRate = RateOf(sample);
    if (isinf(dRate))
        snprintf(szRow, sizeof szRow, "%lu,%s,%.3f,inf\n", (unsigned long)sample.dwBytes,
                 DirectionName(sample.nDirection), sample.dMicroseconds);
    else
        snprintf(szRow, sizeof szRow, "%lu,%s,%.3f,%.0f\n", (unsigned long)sample.dwBytes,
                 DirectionName(sample.nDirection), sample.dMicroseconds, dRate);
    return szRow;
}

bool CloseCsv(FILE *pfCsv, const char *szPath, int nEarlierError)
{
    /* A write that failed earlier leaves the error flag set; the last
       buffered rows fail here. */
    errno = 0;
    bool bWritten = fflush(pfCsv) == 0 && !ferror(pfCsv);
    int nError = nEarlierError != 0 ? nEarlierError : errno;
    errno = 0;
    if (fclose(pfCsv) != 0 && bWritten)
    {
        bWritten = false;
        nError = errno;
    }
    if (!bWritten)
        ShowCsvFailure(szPath, "was not written whole", nError);
    return bWritten;
}
