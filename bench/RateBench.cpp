/*
 * RateBench.cpp - judges ZorvanDmaRate against the simulated board with a
 * modelled link of 800 MB/s and 20 us a transfer (MB = 10^6 bytes), whose
 * served transfer of B bytes ends 20 + B / 800 microseconds after the call
 * began:
 *   - the tool's median rate within 3 % of the model's at every size from
 *     64 KiB to 64 MiB, both directions;
 *   - the timed span no more than 2 us longer than the transfer call: at
 *     4 KiB the model is 25.12 us, nearly all of it the link's fixed cost,
 *     so the median time there less the model is what the tool and the
 *     call add (the clock's two readings, the call's way in before the
 *     board takes its start and its way out after the wait, the wait's own
 *     lateness): an upper bound on the tool's own part;
 *   - a sweep's peak resident memory within 3 x its largest size + 16 MiB,
 *     the simulated board's memory counted (it is mapped into the tool's
 *     process).
 *
 *   RateBench <ZorvanDmaRate> [repetitions] [slot]
 *
 * One sweep, 4 KiB to 64 MiB, each size twice the last, both directions,
 * the given repetitions (default 11) per size and direction, its CSV in a
 * scratch folder; the chassis state there too. Exit code 0 when every
 * target holds, 1 when one is missed, 2 when the sweep fails.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChildRun.h"

static const uint64_t MIB = (uint64_t)1 << 20;
static const double RATE_MBPS = 800;
static const double COST_US = 20;

static double ModelMicroseconds(uint64_t qwBytes)
{
    return COST_US + qwBytes / RATE_MBPS;
}

static double Median(std::vector<double> ad)
{
    std::sort(ad.begin(), ad.end());
    size_t n = ad.size();
    return n % 2 ? ad[n / 2] : (ad[n / 2 - 1] + ad[n / 2]) / 2;
}

static const char *Verdict(bool bMet)
{
    return bMet ? "met" : "MISSED";
}

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 4)
    {
        fprintf(stderr, "usage: %s <ZorvanDmaRate> [repetitions] [slot]\n", argv[0]);
        return 2;
    }
    std::string sRepetitions = argc > 2 ? argv[2] : "11";
    std::string sSlot = argc > 3 ? argv[3] : "7";
    std::string sDir = (std::filesystem::temp_directory_path() / "zorvan-rate-XXXXXX").string();
    if (!mkdtemp(&sDir[0]))
    {
        fprintf(stderr, "RateBench: cannot make a scratch folder\n");
        return 2;
    }
    std::string sCsv = sDir + "/rate.csv";
    const uint64_t qwLargest = 64 * MIB;
    CHILD_RUN run;
    bool bRan = RunChild({argv[1], sSlot, "--min", "4K", "--max", "64M", "--repetitions",
                          sRepetitions, "--csv", sCsv},
                         EnvironmentWith({"ZORVAN_SIM_STATE=" + sDir, "ZORVAN_SIM_DMA_RATE=800",
                                          "ZORVAN_SIM_DMA_COST_US=20"}),
                         &run);

    /* The transfers of each size and direction, from the CSV. */
    std::map<std::pair<uint64_t, std::string>, std::vector<double>> mapTimes;
    std::ifstream csv(sCsv);
    std::string sRow;
    std::getline(csv, sRow);
    while (std::getline(csv, sRow))
    {
        std::istringstream fields(sRow);
        std::string sBytes, sDirection, sMicroseconds;
        std::getline(fields, sBytes, ',');
        std::getline(fields, sDirection, ',');
        std::getline(fields, sMicroseconds, ',');
        mapTimes[{std::stoull(sBytes), sDirection}].push_back(std::stod(sMicroseconds));
    }
    std::error_code error;
    std::filesystem::remove_all(sDir, error);
    if (!bRan || mapTimes.empty())
        return 2;

    printf("ZorvanDmaRate benchmark: %s, slot %s, link 800 MB/s and 20 us a transfer, %s "
           "transfers per size and direction\n\n",
           argv[1], sSlot.c_str(), sRepetitions.c_str());
    printf("  %10s %-9s %10s %10s %10s %10s %9s\n", "bytes", "direction", "model us", "median us",
           "model MB/s", "median MB/s", "off");
    double dWorst = 0;
    double dSpanRead = 0, dSpanWrite = 0;
    for (const auto &entry : mapTimes)
    {
        uint64_t qwBytes = entry.first.first;
        const std::string &sDirection = entry.first.second;
        std::vector<double> adRates;
        for (double dUs : entry.second)
            adRates.push_back(qwBytes / dUs);
        double dModel = ModelMicroseconds(qwBytes);
        double dMedianRate = Median(adRates);
        double dOff = dMedianRate / (qwBytes / dModel) - 1;
        printf("  %10llu %-9s %10.2f %10.2f %10.1f %11.1f %+8.2f%%\n", (unsigned long long)qwBytes,
               sDirection.c_str(), dModel, Median(entry.second), qwBytes / dModel, dMedianRate,
               dOff * 100);
        if (qwBytes >= 64 * 1024)
            dWorst = std::max(dWorst, std::abs(dOff));
        if (qwBytes == 4096)
            (sDirection == "read" ? dSpanRead : dSpanWrite) = Median(entry.second) - dModel;
    }
    uint64_t qwLimit = 3 * qwLargest + 16 * MIB;
    bool bRates = dWorst <= 0.03;
    bool bSpan = dSpanRead < 2 && dSpanWrite < 2;
    bool bMemory = run.qwPeakBytes <= qwLimit;
    printf("\nSweep: %.1f s, peak resident memory %.1f MiB\n\n", run.dSeconds,
           (double)run.qwPeakBytes / MIB);
    printf("Targets\n");
    printf("  median rate within 3 %% of the model, 64 KiB to 64 MiB, both ways: worst %.2f %%  "
           "%s\n",
           dWorst * 100, Verdict(bRates));
    printf("  timed span over the transfer call < 2 us (median less model at 4 KiB): read %.2f "
           "us, write %.2f us  %s\n",
           dSpanRead, dSpanWrite, Verdict(bSpan));
    printf("  peak resident memory <= 3 x 64 MiB + 16 MiB = %.0f MiB: %.1f MiB  %s\n",
           (double)qwLimit / MIB, (double)run.qwPeakBytes / MIB, Verdict(bMemory));
    return bRates && bSpan && bMemory ? 0 : 1;
}
