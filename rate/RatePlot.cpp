/*
 * RatePlot.cpp - the plot of the rate against the size, both directions,
 * drawn by gnuplot from the CSV's rows: every transfer as a point, the
 * medians joined by a line, the sizes on a logarithmic axis.
 *
 * The script and its data go to gnuplot's standard input; no shell sees
 * them. Outside text reaches the script only inside single quotes, where
 * gnuplot takes everything as it stands but a doubled quote: the plot's
 * name (refused with a control character, RateOptions.cpp) and the
 * board's summary, each shown as a text from outside is (Escape.h).
 */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "Escape.h"
#include "Messages.h"
#include "Rate.h"
#include "platform/RatePlatform.h"

/* Text in gnuplot's single quotes, shown as the project shows a text
   from outside on one line (Escape.h): no byte of it acts as a line
   end. */
static std::string Quoted(const std::string &sText)
{
    std::string s = "'";
    for (char c : EscapedText(sText, ESCAPE_LINE | ESCAPE_PART))
        s += c == '\'' ? std::string("''") : std::string(1, c);
    return s + "'";
}

/* gnuplot's terminal for each ending of a plot file's name. */
struct PLOT_TERMINAL
{
    const char *szEnding;
    const char *szTerminal;
};
static const PLOT_TERMINAL g_aTerminals[] = {
    {".png", "pngcairo size 1000,600"},
    {".svg", "svg size 1000,600 dynamic"},
    {".pdf", "pdfcairo size 10in,6in"},
};

const char *PlotTerminal(const char *szPlot)
{
    const char *szDot = strrchr(szPlot, '.');
    for (const PLOT_TERMINAL &terminal : g_aTerminals)
    {
        const char *pc = szDot, *pcEnding = terminal.szEnding;
        while (pc != nullptr && *pc != '\0' && tolower((unsigned char)*pc) == *pcEnding)
            ++pc, ++pcEnding;
        if (pc != nullptr && *pc == '\0' && *pcEnding == '\0')
            return terminal.szTerminal;
    }
    return nullptr;
}

/* One datablock of the script: its rows, then the line that ends it. */
static void AddDatablock(std::string *psScript, const char *szName, const std::string &sRows)
{
    *psScript += std::string(szName) + " << EOD\n" + sRows + "EOD\n";
}

/* The median rate of each size of one direction; the samples of one size
   and direction come one after another. The rows of one direction are
   one run, so that the line joining them is not broken by the other's. */
static std::string MedianRows(const std::vector<RATE_SAMPLE> &aSamples, DMA_DIRECTION nDirection)
{
    std::string sRows;
    for (size_t nFirst = 0, nEnd; nFirst < aSamples.size(); nFirst = nEnd)
    {
        for (nEnd = nFirst;
             nEnd < aSamples.size() && aSamples[nEnd].dwBytes == aSamples[nFirst].dwBytes &&
             aSamples[nEnd].nDirection == aSamples[nFirst].nDirection;
             ++nEnd)
        {
        }
        if (aSamples[nFirst].nDirection != nDirection)
            continue;
        char szRow[96];
        snprintf(szRow, sizeof szRow, "%lu,%s,%.0f\n", (unsigned long)aSamples[nFirst].dwBytes,
                 DirectionName(nDirection), MedianRate(&aSamples[nFirst], nEnd - nFirst));
        sRows += szRow;
    }
    return sRows;
}

/* The board's summary in the title: as much of it as one line holds. */
static std::string TitleOf(const char *szSummary)
{
    const size_t MOST = 100;
    std::string sTitle = std::string("DMA rate: ") + szSummary;
    if (sTitle.size() > MOST)
        sTitle = sTitle.substr(0, MOST - 3) + "...";
    return sTitle;
}

/* The two plot clauses of a direction that was measured, in its colour. */
static std::string DirectionClauses(DMA_DIRECTION nDirection, int nColour, const char *szLegend)
{
    std::string sPick = std::string("(strcol(2) eq '") + DirectionName(nDirection) + "' ? ";
    std::string sColour = " lc " + std::to_string(nColour);
    return "$MEDIAN using 1:" + sPick + "$3/1e6 : NaN) with linespoints" + sColour +
           " pt 7 title '" + szLegend + ", median', " + "$CSV using 1:" + sPick +
           "$4/1e6 : NaN) with points" + sColour + " pt 1 title 'each transfer'";
}

/* How much of gnuplot's standard error is kept, from its end. */
static const size_t KEPT_MESSAGE_BYTES = 65536;

void KeepMessages(std::string *psMessages, const char *pData, size_t nBytes)
{
    psMessages->append(pData, nBytes);
    if (psMessages->size() > KEPT_MESSAGE_BYTES)
        psMessages->erase(0, psMessages->size() - KEPT_MESSAGE_BYTES);
}

/* The last line of the messages that holds more than blanks, without the
   blanks around it: gnuplot ends an error with the line that names it. */
static std::string LastLine(const std::string &sText)
{
    size_t nEnd = sText.find_last_not_of(" \t\r\n");
    if (nEnd == std::string::npos)
        return std::string();
    size_t nStart = sText.find_last_of('\n', nEnd);
    nStart = sText.find_first_not_of(" \t", nStart == std::string::npos ? 0 : nStart + 1);
    return sText.substr(nStart, nEnd + 1 - nStart);
}

int DrawRatePlot(const char *szPlot, const char *szSummary,
                 const std::vector<RATE_SAMPLE> &aSamples)
{
    bool bBoardToHost = false, bHostToBoard = false;
    std::string sRows = g_szCsvHeader;
    for (const RATE_SAMPLE &sample : aSamples)
    {
        sRows += CsvRow(sample);
        (sample.nDirection == DMA_BOARD_TO_HOST ? bBoardToHost : bHostToBoard) = true;
    }

    std::string sScript = std::string("set terminal ") + PlotTerminal(szPlot) + "\n" +
                          "set output " + Quoted(szPlot) + "\n" + "set title " +
                          Quoted(TitleOf(szSummary)) + " noenhanced\n" +
                          "set datafile separator comma\n"
                          "set logscale x 2\n"
                          "set format x '%.0b %BB'\n"
                          "set xlabel 'bytes per transfer'\n"
                          "set ylabel 'MB/s (MB = 10^6 bytes)' noenhanced\n"
                          "set yrange [0:*]\n"
                          "set offsets graph 0.02, graph 0.02, graph 0.05, 0\n"
                          "set grid\n"
                          "set key bottom right\n";
    AddDatablock(&sScript, "$CSV", sRows);
    AddDatablock(&sScript, "$MEDIAN",
                 "bytes,direction,bytes_per_second\n" + MedianRows(aSamples, DMA_BOARD_TO_HOST) +
                     MedianRows(aSamples, DMA_HOST_TO_BOARD));
    sScript += "plot ";
    if (bBoardToHost)
        sScript += DirectionClauses(DMA_BOARD_TO_HOST, 1, "read (board to host)");
    if (bBoardToHost && bHostToBoard)
        sScript += ", ";
    if (bHostToBoard)
        sScript += DirectionClauses(DMA_HOST_TO_BOARD, 2, "write (host to board)");
    sScript += "\n";

    std::string sWhy, sMessages;
    if (RunGnuplot(sScript, &sWhy, &sMessages))
        return 0;
    std::string sLast = LastLine(sMessages);
    if (!sLast.empty())
        sWhy += ": " + EscapedText(sLast, ESCAPE_LINE);
    char szQuoted[96];
    QuoteArgument(szPlot, szQuoted, (int)sizeof szQuoted);
    fprintf(stderr, "%s: the plot %s was not made: %s\n", g_szProgramName, szQuoted, sWhy.c_str());
    fflush(stderr);
    return EXIT_NO_PLOT;
}
