/*
 * RateTest.cpp - ZorvanDmaRate's figures as a user reads them: the table
 * worked out from the transfers the CSV lists, in aligned columns, no
 * transfer shorter than the simulated board's modelled link lets it be;
 * and the plot, drawn by gnuplot from the same rows, whatever the plot
 * file is named.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramTest.h"

namespace
{

struct CsvRow
{
    unsigned long dwBytes;
    std::string sDirection;
    double dMicroseconds;
    double dRate;
};

std::string FileText(const std::string &sPath)
{
    std::ifstream file(sPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Split(const std::string &sText, char cAt)
{
    std::vector<std::string> as;
    std::istringstream in(sText);
    for (std::string s; std::getline(in, s, cAt);)
        as.push_back(s);
    return as;
}

double Median(std::vector<double> ad)
{
    std::sort(ad.begin(), ad.end());
    return ad[ad.size() / 2];
}

class Rate : public ProgramTest
{
  protected:
    RunResult RunRate(const std::vector<std::string> &asArgs,
                      const std::vector<std::string> &asControls = {})
    {
        RunOptions options;
        options.sProgram = g_szRateProgram;
        options.sWorkDir = m_dir.Path();
        return RunSim(asArgs, asControls, options);
    }
    std::string File(const std::string &sName) const
    {
        return m_dir.File(sName);
    }
    /* A gnuplot of the test's own in the scratch folder, first on PATH:
       it keeps its script and the number of its arguments, writes a word
       on its standard output, a message on its standard error, and ends
       with nExitCode. */
    std::string FakeGnuplot(int nExitCode)
    {
        std::string sPath = File("gnuplot");
        std::ofstream(sPath) << "#!/bin/sh\n"
                             << "cat > '" << File("script.gp") << "'\n"
                             << "echo $# > '" << File("arguments.txt") << "'\n"
                             << "echo noise\n"
                             << "echo 'warning: first' >&2\n"
                             << "echo '\"-\", line 9: something went wrong' >&2\n"
                             << "exit " << nExitCode << "\n";
        chmod(sPath.c_str(), 0755);
        return "PATH=" + m_dir.Path() + ":/usr/bin:/bin";
    }

  private:
    TempDir m_dir;
};

const std::vector<std::string> LINK_800_MBS_20_US = {"ZORVAN_SIM_DMA_RATE=800",
                                                     "ZORVAN_SIM_DMA_COST_US=20"};

TEST_F(Rate, TableAndCsvAgreeAndNoTransferBeatsTheLink)
{
    RunResult result =
        RunRate({"7", "--min", "4K", "--max", "64K", "--repetitions", "3", "--csv", "rate.csv"},
                LINK_800_MBS_20_US);
    ASSERT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sErr, "");

    std::vector<std::string> asCsv = Split(FileText(File("rate.csv")), '\n');
    ASSERT_EQ(asCsv.size(), 1u + 5 * 2 * 3);
    EXPECT_EQ(asCsv[0], "bytes,direction,microseconds,bytes_per_second");
    std::vector<CsvRow> aRows;
    for (size_t n = 1; n < asCsv.size(); ++n)
    {
        std::vector<std::string> asFields = Split(asCsv[n], ',');
        ASSERT_EQ(asFields.size(), 4u) << asCsv[n];
        CsvRow row{std::stoul(asFields[0]), asFields[1], std::stod(asFields[2]),
                   std::stod(asFields[3])};
        /* In the sweep's order: sizes, directions, repetitions. */
        size_t nIndex = n - 1;
        EXPECT_EQ(row.dwBytes, 4096ul << (nIndex / 6)) << asCsv[n];
        EXPECT_EQ(row.sDirection, nIndex % 6 < 3 ? "read" : "write") << asCsv[n];
        /* The board's link: cost + bytes / rate, in microseconds. */
        EXPECT_GE(row.dMicroseconds, 20 + row.dwBytes / 800.0) << asCsv[n];
        EXPECT_NEAR(row.dRate, row.dwBytes * 1e6 / row.dMicroseconds, row.dRate * 1e-4) << asCsv[n];
        aRows.push_back(row);
    }

    /* The board line, the header, one line per size and direction, its
       fields ending where the header's do. */
    std::vector<std::string> asOut = Split(result.sOut, '\n');
    ASSERT_EQ(asOut.size(), 2u + 10);
    EXPECT_EQ(asOut[0].rfind("Board Summary: Simulated QT720 (type 3) in slot 7", 0), 0u);
    const std::string &sHeader = asOut[1];
    const char *const aszHeads[] = {"bytes", "direction", "MB/s median", "min", "max", "median us"};
    std::vector<size_t> anEnds;
    for (const char *szHead : aszHeads)
        anEnds.push_back(sHeader.find(szHead) + strlen(szHead));
    for (size_t nLine = 0; nLine < 10; ++nLine)
    {
        const std::string &sLine = asOut[2 + nLine];
        std::istringstream fields(sLine);
        unsigned long dwBytes;
        std::string sDirection;
        double dMedian, dMin, dMax, dMedianUs;
        ASSERT_TRUE(fields >> dwBytes >> sDirection >> dMedian >> dMin >> dMax >> dMedianUs)
            << sLine;
        std::vector<double> adRates, adTimes;
        for (size_t n = nLine * 3; n < nLine * 3 + 3; ++n)
        {
            adRates.push_back(aRows[n].dwBytes / aRows[n].dMicroseconds);
            adTimes.push_back(aRows[n].dMicroseconds);
        }
        EXPECT_EQ(dwBytes, aRows[nLine * 3].dwBytes) << sLine;
        EXPECT_EQ(sDirection, aRows[nLine * 3].sDirection) << sLine;
        EXPECT_NEAR(dMedian, Median(adRates), 0.06) << sLine;
        EXPECT_NEAR(dMin, *std::min_element(adRates.begin(), adRates.end()), 0.06) << sLine;
        EXPECT_NEAR(dMax, *std::max_element(adRates.begin(), adRates.end()), 0.06) << sLine;
        EXPECT_NEAR(dMedianUs, Median(adTimes), 0.006) << sLine;
        EXPECT_EQ(sLine.find(std::to_string(dwBytes)) + std::to_string(dwBytes).size(), anEnds[0])
            << sLine;
        EXPECT_EQ(sLine.find(sDirection), sHeader.find("direction")) << sLine;
        size_t nEnd = sLine.size();
        for (size_t nField = anEnds.size(); nField-- > 2;)
        {
            EXPECT_EQ(nEnd, anEnds[nField]) << sLine << "\n" << sHeader;
            nEnd = sLine.find_last_not_of(' ', sLine.find_last_of(' ', nEnd - 1)) + 1;
        }
    }
}

/* The plot's data are the CSV's rows, its script reaches gnuplot on its
   standard input, gnuplot's standard output never reaches the tool's, and
   a gnuplot that fails is named with its exit code and the last line of
   its message. */
TEST_F(Rate, GnuplotGetsTheCsvRowsAndItsFailureIsTold)
{
    RunResult result = RunRate({"7", "--min", "64", "--max", "128", "--repetitions", "2", "--csv",
                                "rate.csv", "--plot", "rate.png"},
                               {FakeGnuplot(3)});
    EXPECT_EQ(result.nExitCode, 9);
    EXPECT_EQ(result.sErr, "ZorvanDmaRate: the plot \"rate.png\" was not made: gnuplot ended with "
                           "exit code 3: \"-\", line 9: something went wrong\n");
    EXPECT_EQ(result.sOut.find("noise"), std::string::npos);
    EXPECT_EQ(FileText(File("arguments.txt")), "0\n");
    std::string sScript = FileText(File("script.gp"));
    EXPECT_NE(sScript.find("set output 'rate.png'\n"), std::string::npos) << sScript;
    EXPECT_NE(sScript.find("set logscale x 2\n"), std::string::npos) << sScript;
    EXPECT_NE(sScript.find("$CSV << EOD\n" + FileText(File("rate.csv")) + "EOD\n"),
              std::string::npos)
        << sScript;

    result = RunRate({"7", "--min", "64", "--max", "64", "--repetitions", "1", "--plot", "r.svg"},
                     {FakeGnuplot(0)});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sErr, "");
    EXPECT_NE(FileText(File("script.gp")).find("set terminal svg "), std::string::npos);
}

/* --version alone, as the program answers it: the tool's name and
   version, the driver library it is bound to, that library's text for
   status 0; no board opened. */
TEST_F(Rate, VersionNamesTheToolAndItsLibrary)
{
    RunResult result = RunRate({"--version"});
    EXPECT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sErr, "");
    std::vector<std::string> asLines = Split(result.sOut, '\n');
    ASSERT_EQ(asLines.size(), 3u) << result.sOut;
    EXPECT_EQ(asLines[0], "ZorvanDmaRate 1.0.0");
    EXPECT_EQ(asLines[1].rfind("Driver library: /", 0), 0u) << asLines[1];
    EXPECT_NE(asLines[1].find("libZORVAN.so"), std::string::npos) << asLines[1];
    EXPECT_EQ(asLines[2].rfind("Driver's text for status 0: ", 0), 0u) << asLines[2];
    ExpectCalls(Trace(), {"ZorvanGetErrorString nError=0"});
}

/* Buffers of the largest size that cannot be had end the run with 5,
   before the first transfer, as the DMA tests end. */
TEST_F(Rate, BuffersThatCannotBeHadEndWithFive)
{
    if (ZORVAN_SANITIZER[0] != '\0')
        GTEST_SKIP() << "the " ZORVAN_SANITIZER " sanitizer's shadow memory cannot be mapped "
                        "under the limit";
    RunOptions options;
    options.sProgram = g_szRateProgram;
    options.nAddressSpaceLimit = 512ull << 20;
    RunResult result = RunSim({"7", "--min", "2G", "--max", "2G"}, {}, options);
    EXPECT_EQ(result.nExitCode, 5);
    EXPECT_EQ(result.sOut.rfind("Board Summary: Simulated QT720", 0), 0u) << result.sOut;
    EXPECT_EQ(result.sOut.find("bytes  direction"), std::string::npos) << result.sOut;
    EXPECT_EQ(result.sErr, Box("Cannot allocate the DMA test buffers: 2 x 2147483648 bytes for a "
                               "byte count of 2147483648."));
    ExpectCalls(Trace(),
                {"ZorvanInitialize nSlot=7", "ZorvanGetBoardSummary", "ZorvanGetBoardType"});
}

/* With the real gnuplot: the files are made, a quote in a name is part of
   the name, and a name that looks like a command stays a name. */
TEST_F(Rate, PlotFilesWhateverTheirNames)
{
    if (system("command -v gnuplot >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no gnuplot on PATH (Debian: gnuplot-nox)";
    const struct
    {
        const char *szName;
        const char *szStart; /* the file's first bytes */
    } aPlots[] = {
        {"rate.png", "\x89PNG"},
        {"it's a plot.PNG", "\x89PNG"},
        {"x'; system('touch pwned'); print '.svg", "<?xml"},
        {"rate.pdf", "%PDF"},
    };
    for (const auto &plot : aPlots)
    {
        RunResult result = RunRate(
            {"7", "--min", "4K", "--max", "16K", "--repetitions", "2", "--plot", plot.szName},
            LINK_800_MBS_20_US);
        EXPECT_EQ(result.nExitCode, 0) << plot.szName << ": " << result.sErr;
        EXPECT_EQ(result.sErr, "") << plot.szName;
        EXPECT_EQ(FileText(File(plot.szName)).rfind(plot.szStart, 0), 0u) << plot.szName;
    }
    struct stat info;
    EXPECT_NE(stat(File("pwned").c_str(), &info), 0) << "a name ran a command";
}

} // namespace
