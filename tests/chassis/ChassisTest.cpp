/*
 * ChassisTest.cpp - the simulated chassis between runs: what one run of
 * the program leaves in the chassis folder, the next one sees; damaged
 * files, many runs at once, a run killed in the middle of a change, the
 * default folder's checks, a folder that cannot be written, and the
 * ZorvanSimChassis command.
 *
 * Every test has a chassis folder of its own in a scratch folder.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Harness.h"
#include "ProgramTest.h"

namespace
{

// The path comes from a macro that must be defined when this source is compiled. The
// refused-writes test hands it to a shell as well, so it has to be a path that can be executed,
// not just a name for messages.
const char *const CHASSIS_COMMAND = ZORVAN_CHASSIS_COMMAND;
// Used both as user and as group in chown, and as the user some runs switch to. The number is also
// spelled out in expected messages such as "belongs to user 65534, not to user 0", so a change
// here must be made there too.
const int NOBODY = 65534;

// The bare names are what the chassis stores and prints; Sample() turns one into a path to load.
// The expected status table pads them by hand: 26 characters and two quotes make 28, and five
// spaces fill the 33-wide column, so another name length breaks that literal.
const std::string SVF = "ZORVANExample-Tutorial.svf";
const std::string RPD = "ZorvanExampleIRQx250ms.rpd";

/* Loads complete at the first status query. */
const std::vector<std::string> FAST_LOADS = {"ZORVAN_SIM_LOAD_VOLATILE_MS=0",
                                             "ZORVAN_SIM_LOAD_EEPROM_MS=0"};

// The base fixture. Each helper call starts a separate process, so the only thing two runs share
// is the chassis folder named in their environment. gtest builds a new fixture object for every
// test, which gives every test its own scratch folder and an unused chassis folder in it.
class Chassis : public ::testing::Test
{
  protected:
    TempDir scratch;
    // Members are initialised in the order they are declared, so scratch must stay above this
    // line. The folder is only named here, not made: the first run is expected to make it. Env()
    // reads the field at every call, so a test that assigns a new path moves all its later runs
    // there.
    std::string sFolder = scratch.File("chassis");

    // Builds the environment of a run: the instant loads, then the caller's entries, then the
    // chassis folder. The folder is left out when the caller sets ZORVAN_SIM_STATE, so the list
    // never names that variable twice and a test can ask for "none" or another folder.
    std::vector<std::string> Env(const std::vector<std::string> &asMore = {}) const
    {
        std::vector<std::string> asEnv = FAST_LOADS;
        asEnv.insert(asEnv.end(), asMore.begin(), asMore.end());
        // The "=" belongs to the compared prefix. ZORVAN_SIM_STATE_DIE_BEFORE_RENAME=1 begins with
        // the same letters but has "_" where the "=" would be, so it does not count as a choice of
        // folder and the run still gets sFolder.
        if (std::none_of(asMore.begin(), asMore.end(),
                         [](const std::string &s) { return s.rfind("ZORVAN_SIM_STATE=", 0) == 0; }))
            asEnv.push_back("ZORVAN_SIM_STATE=" + sFolder);
        return asEnv;
    }

    RunResult Run(const std::vector<std::string> &asArgs,
                  const std::vector<std::string> &asMore = {},
                  const RunOptions &options = RunOptions()) const
    {
        return RunProgram(asArgs, Env(asMore), options);
    }

    // Like Run(), but for the chassis command. Both go through Env(), so without an override the
    // command looks at the folder that the program's runs wrote.
    RunResult Command(const std::vector<std::string> &asArgs,
                      const std::vector<std::string> &asMore = {},
                      const RunOptions &options = RunOptions()) const
    {
        return RunCommand(CHASSIS_COMMAND, asArgs, Env(asMore), options);
    }

    /* A run that must succeed with no word on stderr. */
    void RunClean(const std::vector<std::string> &asArgs,
                  const std::vector<std::string> &asMore = {}) const
    {
        RunResult result = Run(asArgs, asMore);
        // An ASSERT_ returns from the function it stands in, and so needs a void one. A failure
        // here is recorded but ends only this helper; the calling test carries on with its next
        // line.
        ASSERT_EQ(result.nExitCode, 0) << result.sOut << result.sErr;
        // The exit code alone would not do: a run that cannot keep its state warns on stderr and
        // still ends with 0. An empty stderr is what shows that the setup step was really kept.
        ASSERT_EQ(result.sErr, "");
        ASSERT_NE(result.sOut.find("FPGA Done (Status=0)"), std::string::npos) << result.sOut;
    }
};

/* The kept part of a summary line: what follows the memory size. */
std::string KeptPart(const RunResult &result)
{
    // Cuts the text between this marker and the first ".\n". From "... 1024 MiB memory, EEPROM
    // empty.\nFPGA Done" it would give "EEPROM empty". The result is meant to be compared with
    // what Kept() builds.
    const std::string sMarker = " MiB memory, ";
    size_t nStart = result.sOut.find(sMarker);
    size_t nEnd = result.sOut.find(".\n");
    // There is no failure here but a text that no Kept() result can equal, so the caller's
    // comparison fails and prints the run's whole output. The check comes before nStart is moved,
    // since find's npos must not be added to.
    if (nStart == std::string::npos || nEnd == std::string::npos || nEnd < nStart)
        return "no summary in: " + result.sOut;
    nStart += sMarker.size();
    return result.sOut.substr(nStart, nEnd - nStart);
}

// Builds the expected text; an empty name stands for nothing loaded. Kept(SVF, "", "0x05") gives:
// FPGA configuration "ZORVANExample-Tutorial.svf", EEPROM empty, I/O bank bypass 0x05. Names go in
// as they are, so this does not suit names that the program shows escaped or shortened.
std::string Kept(const std::string &sFpga, const std::string &sEeprom, const char *szBypass)
{
    return (sFpga.empty() ? std::string("no FPGA configuration")
                          : "FPGA configuration \"" + sFpga + "\"") +
           ", " + (sEeprom.empty() ? std::string("EEPROM empty") : "EEPROM \"" + sEeprom + "\"") +
           ", I/O bank bypass " + szBypass;
}

// Adds a reader of the kept state to the fixture. Its tests change the chassis with one run and
// look at it with the next, so what they compare must have gone through the folder.
class KeptBetweenRuns : public Chassis
{
  protected:
    // Returns a string, so it checks with EXPECT_, which goes on after a failure; ASSERT_ would
    // not compile here. Since stderr must be empty, a summary that started from power-on because
    // of a damaged file fails even if its fields happen to match.
    std::string SummaryOf(const std::string &sSlot, const std::vector<std::string> &asMore = {})
    {
        RunResult result = Run({sSlot, "SUM"}, asMore);
        EXPECT_EQ(result.nExitCode, 0);
        EXPECT_EQ(result.sErr, "");
        return KeptPart(result);
    }
};

TEST_F(KeptBetweenRuns, LoadThenSummary)
{
    // The order of the four summaries matters. Slot 7 is read again after the run with "none", to
    // show that such a run neither sees the kept load nor clears it.
    RunClean({"7", "LOAD_VOLATILE", Sample(SVF)});
    EXPECT_EQ(SummaryOf("7"), Kept(SVF, "", "0x00"));
    EXPECT_EQ(SummaryOf("8"), Kept("", "", "0x00")) << "another board is untouched";
    EXPECT_EQ(SummaryOf("7", {"ZORVAN_SIM_STATE=none"}), Kept("", "", "0x00"))
        << "none starts with a fresh chassis";
    EXPECT_EQ(SummaryOf("7"), Kept(SVF, "", "0x00")) << "and leaves the kept one alone";
}

TEST_F(KeptBetweenRuns, BypassThenSummary)
{
    // Bypass values go in as decimal and come back as two hex digits: 5 is 0x05, and 200 is 12 *
    // 16 + 8, so 0xc8.
    RunClean({"1", "IOBANKBYPASS", "5"});
    RunClean({"0x60c", "IOBANKBYPASS", "200"});
    EXPECT_EQ(SummaryOf("1"), Kept("", "", "0x05"));
    EXPECT_EQ(SummaryOf("0x60c"), Kept("", "", "0xc8"));

    // Names the same board as 0x60c above: bus 06 is the high byte and device 0c the low one, 6 *
    // 256 + 12 = 0x60c. Slot 1 keeps its 0x05, which shows that the address picked one board and
    // did not fall back to a cycle of the whole chassis.
    RunResult cycle = Command({"power-cycle", "06:0c.0"});
    ASSERT_EQ(cycle.nExitCode, 0) << cycle.sErr;
    EXPECT_EQ(SummaryOf("0x60c"), Kept("", "", "0x00")) << "the address as lspci shows it";
    EXPECT_EQ(SummaryOf("1"), Kept("", "", "0x05"));
}

TEST_F(KeptBetweenRuns, EepromLoadPowerCycleThenSummary)
{
    // Two different files are loaded so that the source of the FPGA's configuration can be told:
    // the SVF stays in the FPGA after the EEPROM load, and after the power cycle the FPGA shows
    // the RPD.
    RunClean({"7", "LOAD_VOLATILE", Sample(SVF)});
    RunClean({"7", "LOAD_EEPROM", Sample(RPD)});
    EXPECT_EQ(SummaryOf("7"), Kept(SVF, RPD, "0x00")) << "the FPGA runs on until power-up";
    RunClean({"1", "IOBANKBYPASS", "5"});

    RunResult cycle = Command({"power-cycle", "7"});
    ASSERT_EQ(cycle.nExitCode, 0) << cycle.sErr;
    EXPECT_EQ(SummaryOf("7"), Kept(RPD, RPD, "0x00"));
    EXPECT_EQ(SummaryOf("1"), Kept("", "", "0x05")) << "only slot 7 was power-cycled";

    // Without a slot the cycle takes in the whole chassis. Slot 1 has an empty EEPROM and ends
    // with nothing; slot 7 already ran from its EEPROM, so its state comes out the same.
    cycle = Command({"power-cycle"});
    ASSERT_EQ(cycle.nExitCode, 0) << cycle.sErr;
    EXPECT_EQ(SummaryOf("1"), Kept("", "", "0x00")) << "the bypass is lost";
    EXPECT_EQ(SummaryOf("7"), Kept(RPD, RPD, "0x00"));
}

/* A load that never completes leaves its target empty, even where an
   earlier load had completed. */
TEST_F(KeptBetweenRuns, InterruptedLoadLeavesItsTargetEmpty)
{
    struct
    {
        const char *szKeyword;
        // What the summary must show after the stalled load: the target is empty and the other
        // memory still holds the SVF. The name of the file that never finished, the RPD, must
        // appear nowhere.
        std::string sAfter;
    } aCases[] = {{"LOAD_VOLATILE", Kept("", SVF, "0x00")}, {"LOAD_EEPROM", Kept(SVF, "", "0x00")}};
    for (const auto &c : aCases)
    {
        // Both memories are filled again for every case, because the case before left one of them
        // empty. Without that, the second case could not tell an emptied target from one that was
        // never loaded.
        RunClean({"7", "LOAD_VOLATILE", Sample(SVF)});
        RunClean({"7", "LOAD_EEPROM", Sample(SVF)});
        RunOptions killedSoon;
        // The scripted progress stays at 40, so the load never reports completion and the run ends
        // only when the harness stops it. The limit must be long enough for the run to have
        // started its load by then.
        killedSoon.nTimeoutMs = 1500;
        RunResult stalled =
            Run({"7", c.szKeyword, Sample(RPD)}, {"ZORVAN_SIM_LOAD_SCRIPT=40"}, killedSoon);
        // The test means something only if the run was stopped in the middle. A run that failed
        // early by itself would leave another state, so this ends the test rather than compare it.
        ASSERT_TRUE(stalled.bTimedOut) << c.szKeyword;
        EXPECT_EQ(SummaryOf("7"), c.sAfter) << c.szKeyword;
    }
}

/* A query that answers 100 with a failed status has not seen the load
   complete. */
TEST_F(KeptBetweenRuns, LoadIsKeptOnlyWhenAQuerySawItComplete)
{
    // The script's second answer carries progress 100 together with status -5. Progress alone must
    // not count as completion, so the name is not kept and the FPGA reads as empty. The same
    // script without the -5 then keeps it.
    RunResult result =
        Run({"7", "LOAD_VOLATILE", Sample(SVF)}, {"ZORVAN_SIM_LOAD_SCRIPT=50,100/-5"});
    ASSERT_NE(result.sOut.find("FPGA Done (Status=-5)"), std::string::npos) << result.sOut;
    EXPECT_EQ(SummaryOf("7"), Kept("", "", "0x00"));
    RunClean({"7", "LOAD_VOLATILE", Sample(SVF)}, {"ZORVAN_SIM_LOAD_SCRIPT=50,100"});
    EXPECT_EQ(SummaryOf("7"), Kept(SVF, "", "0x00"));
}

const std::string GOOD_SLOT_1 = "ZORVAN simulated board state 1\n"
                                "slot 1\n"
                                "model QT410\n"
                                "fpga \"a.svf\"\n"
                                "eeprom empty\n"
                                "bypass 0x03\n";

TEST_F(Chassis, FileIsTextAPersonCanRead)
{
    // Only the EEPROM is loaded, so the fpga line must still say none. The two runs change
    // different fields of one file, and the second has to carry over the eeprom line that the
    // first wrote.
    RunClean({"1", "LOAD_EEPROM", Sample(SVF)});
    RunClean({"1", "IOBANKBYPASS", "3"});
    EXPECT_EQ(ReadFile(sFolder + "/slot-1.txt"), "ZORVAN simulated board state 1\n"
                                                 "slot 1\n"
                                                 "model QT410\n"
                                                 "fpga none\n"
                                                 "eeprom \"" +
                                                     SVF +
                                                     "\"\n"
                                                     "bypass 0x03\n");
    // The folder was made by the first run, not by the test, so the mode checked here is the
    // program's choice. The mask 0777 drops the file type bits that st_mode also holds.
    struct stat info;
    ASSERT_EQ(stat(sFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    /* Names that would break a line are escaped, and read back. */
    WriteFile(sFolder + "/slot-1.txt", "ZORVAN simulated board state 1\nslot 1\nmodel QT410\n"
                                       "fpga \"we\\\"ird\\\\na\\x0ame\"\neeprom empty\n"
                                       "bypass 0x00\n");
    // A bypass change writes the whole file anew, so the fpga name is decoded and encoded again on
    // the way. The name holds a quote, a backslash and a line feed; the file must come back the
    // same but for the bypass.
    RunClean({"1", "IOBANKBYPASS", "4"});
    EXPECT_EQ(ReadFile(sFolder + "/slot-1.txt"), "ZORVAN simulated board state 1\nslot 1\n"
                                                 "model QT410\nfpga \"we\\\"ird\\\\na\\x0ame\"\n"
                                                 "eeprom empty\nbypass 0x04\n");
}

TEST_F(Chassis, DamagedFileGivesOneWarningAndPowerOnState)
{
    struct
    {
        const char *szName;
        // A std::string and not a C string, because the binary case starts with a NUL byte: it is
        // built with an explicit length of 3, where a plain literal would end up empty.
        std::string sText;
        // The middle part of the warning, which also fixes how much of a bad value is quoted. Of
        // the 100 sevens, 37 are shown and followed by "...", 40 characters in all; control bytes
        // are shown as an escape such as \x1B.
        std::string szWhy;
    } aCases[] = {
        {"empty", "", "it is empty"},
        {"not a state file", "hello\n", "it is not a board state file"},
        {"binary", std::string("\0\x01\xff", 3), "it is not a board state file"},
        {"truncated within the header", "ZORVAN simulated bo", "it is not a board state file"},
        {"truncated after three lines", GOOD_SLOT_1.substr(0, 41), "it is truncated"},
        {"last line end missing", GOOD_SLOT_1.substr(0, GOOD_SLOT_1.size() - 1), "it is truncated"},
        {"other version", "ZORVAN simulated board state 2\nslot 1\nmodel QT410\n",
         "it is of format version 2, not 1"},
        {"other model",
         "ZORVAN simulated board state 1\nslot 1\nmodel QT720\nfpga none\n"
         "eeprom empty\nbypass 0x00\n",
         "it is for a QT720, but slot 1 holds a QT410"},
        {"unknown model",
         "ZORVAN simulated board state 1\nslot 1\nmodel QT999\nfpga none\n"
         "eeprom empty\nbypass 0x00\n",
         "it names the unknown model \"QT999\""},
        {"other slot",
         "ZORVAN simulated board state 1\nslot 2\nmodel QT410\nfpga none\n"
         "eeprom empty\nbypass 0x00\n",
         "it is for slot 2, not 1"},
        {"lines out of order",
         "ZORVAN simulated board state 1\nslot 1\nmodel QT410\n"
         "eeprom empty\nfpga none\nbypass 0x00\n",
         "its lines are not slot, model, fpga, eeprom and bypass"},
        {"unquoted name",
         "ZORVAN simulated board state 1\nslot 1\nmodel QT410\nfpga a.svf\n"
         "eeprom empty\nbypass 0x00\n",
         "its fpga line is neither none nor a quoted file name"},
        {"bad escape",
         "ZORVAN simulated board state 1\nslot 1\nmodel QT410\nfpga none\n"
         "eeprom \"a\\qb\"\nbypass 0x00\n",
         "its eeprom line is neither empty nor a quoted file name"},
        {"bypass out of range",
         "ZORVAN simulated board state 1\nslot 1\nmodel QT410\n"
         "fpga none\neeprom empty\nbypass 0x100\n",
         "its bypass is not a value 0x00 to 0xff"},
        {"bypass not hex",
         "ZORVAN simulated board state 1\nslot 1\nmodel QT410\n"
         "fpga none\neeprom empty\nbypass 0x1g\n",
         "its bypass is not a value 0x00 to 0xff"},
        {"extra line", GOOD_SLOT_1 + "more\n", "it has more than the six lines of a board state"},
        {"control bytes shown escaped", "ZORVAN simulated board state 1\x1b[2J\nslot 1\n",
         "it is of format version 1\\x1B[2J, not 1"},
        {"a lone carriage return", "ZORVAN simulated board state 1\rslot 1\n",
         "it is of format version 1\\x0Dslot 1, not 1"},
        {"a value quoted in part", "ZORVAN simulated board state " + std::string(100, '7') + "\n",
         "it is of format version " + std::string(37, '7') + "..., not 1"},
    };
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // In later rounds the file found here is the one that the previous round's last change
        // rewrote, so this run starts from a whole file and may demand an empty stderr.
        RunClean({"1", "IOBANKBYPASS", "7"}); /* makes the folder */
        WriteFile(sFolder + "/slot-1.txt", c.sText);
        std::string sWarning = "ZORVAN sim: state file slot-1.txt: " + std::string(c.szWhy) +
                               "; QT410 in slot 1 starts as at power-on; chassis folder " +
                               sFolder + "\n";

        // A summary only reads, so the damaged file stays in place and the next run meets it
        // again. That is why the same warning is expected from the change below.
        RunResult summary = Run({"1", "SUM"});
        EXPECT_EQ(summary.nExitCode, 0);
        EXPECT_EQ(summary.sErr, sWarning);
        EXPECT_EQ(KeptPart(summary), Kept("", "", "0x00"));

        // The change starts from the power-on state rather than from any part of the damaged text,
        // and writes a whole new file. The next summary therefore shows bypass 0x09 and nothing
        // else.
        RunResult change = Run({"1", "IOBANKBYPASS", "9"});
        EXPECT_EQ(change.nExitCode, 0);
        EXPECT_EQ(change.sErr, sWarning) << "one warning for the read and the rewrite";

        RunResult after = Run({"1", "SUM"});
        EXPECT_EQ(after.sErr, "") << "the change rewrote the file";
        EXPECT_EQ(KeptPart(after), Kept("", "", "0x09"));
    }
}

/* A run killed at any point leaves the previous state whole; the next
   change goes through. */
TEST_F(Chassis, RunKilledBeforeTheRenameLeavesThePreviousState)
{
    RunClean({"1", "IOBANKBYPASS", "5"});
    std::string sBefore = ReadFile(sFolder + "/slot-1.txt");
    // The new state goes to slot-1.tmp and takes its place under slot-1.txt by a rename. Dying
    // between the two steps leaves the old file byte for byte and the complete new text in the
    // .tmp file, which readers do not look at.
    RunResult killed = Run({"1", "IOBANKBYPASS", "9"}, {"ZORVAN_SIM_STATE_DIE_BEFORE_RENAME=1"});
    EXPECT_EQ(killed.nSignal, SIGKILL);
    EXPECT_EQ(ReadFile(sFolder + "/slot-1.txt"), sBefore);
    EXPECT_NE(ReadFile(sFolder + "/slot-1.tmp").find("bypass 0x09"), std::string::npos)
        << "the run died with the new state written beside the old";

    RunResult summary = Run({"1", "SUM"});
    EXPECT_EQ(summary.sErr, "");
    EXPECT_EQ(KeptPart(summary), Kept("", "", "0x05"));
    // The .tmp file of the killed run is still there. RunClean() demands an empty stderr, so this
    // change must get past the leftover without a word.
    RunClean({"1", "IOBANKBYPASS", "7"});
    RunResult after = Run({"1", "SUM"});
    EXPECT_EQ(KeptPart(after), Kept("", "", "0x07"));
}

/* Runs that change the chassis at once lose no update: a change of one
   field never undoes a change of another, and every file reads back. */
TEST_F(Chassis, ConcurrentRunsLoseNoUpdate)
{
    struct Job
    {
        std::vector<std::string> asArgs;
        // Each job is run by exactly one thread, which writes this field of its own job. The
        // vector is not resized while threads run and results are read after the joins, so no lock
        // is needed.
        RunResult result;
    };
    /* Every fourth run loads an EEPROM, the others set a bypass value. */
    struct
    {
        const char *szName;
        // With "one slot" both lists name slot 1, so loads and bypass changes compete for the same
        // file; this is where a lost update would show. "across slots" uses separate slots for the
        // two kinds.
        std::vector<const char *> vszBypassSlots, vszLoadSlots;
    } aScenarios[] = {{"one slot", {"1"}, {"1"}},
                      {"across slots", {"1", "2", "0x60c"}, {"7", "8"}}};
    for (const auto &scenario : aScenarios)
    {
        SCOPED_TRACE(scenario.szName);
        // Moves the fixture to a new folder for each scenario, so that the second does not start
        // from the first one's state. The threads read sFolder through Env(), so it must be set
        // before they start.
        sFolder = scratch.File(scenario.szName);
        std::vector<Job> vJobs;
        for (size_t n = 0; n < 200; n++)
        {
            const auto &vszSlots = n % 4 == 3 ? scenario.vszLoadSlots : scenario.vszBypassSlots;
            // The n / 4 term is what spreads the loads. Load jobs have n = 3, 7, 11 and so on,
            // which are all odd, so n % 2 alone would choose slot 8 each time. With it, n = 3
            // gives 3 % 2 = 1, slot 8, and n = 7 gives 8 % 2 = 0, slot 7.
            std::string sSlot = vszSlots[(n / 4 + n) % vszSlots.size()];
            // Loads alternate between the two files: n = 3 takes the SVF, n = 7 the RPD. The
            // bypass jobs write 1 + n, so no two of them write the same value, and the largest,
            // 199 for n = 198, still fits in one byte.
            if (n % 4 == 3)
                vJobs.push_back({{sSlot, "LOAD_EEPROM", Sample(n % 8 == 3 ? SVF : RPD)}, {}});
            else
                vJobs.push_back({{sSlot, "IOBANKBYPASS", std::to_string(1 + n)}, {}});
        }

        std::vector<std::thread> vThreads;
        // Thread k runs jobs k, k + 50, k + 100 and k + 150 one after another, so up to 50
        // processes work on the chassis at once. The bound in the loop is vJobs.size(), so a job
        // count that is no multiple of 50 would also be covered.
        const size_t nThreads = 50;
        for (size_t nThread = 0; nThread < nThreads; nThread++)
            vThreads.emplace_back(
                [&, nThread]
                {
                    for (size_t n = nThread; n < vJobs.size(); n += nThreads)
                        vJobs[n].result = Run(vJobs[n].asArgs);
                });
        for (std::thread &thread : vThreads)
            thread.join();

        // The order in which the runs finish is unknown, so no single final bypass can be
        // expected. The values written to each slot are collected instead, and the kept one must
        // be among them.
        std::map<std::string, std::set<std::string>> mapWritten;
        for (const Job &job : vJobs)
        {
            ASSERT_EQ(job.result.nExitCode, 0) << job.asArgs[0] << " " << job.asArgs[1];
            ASSERT_EQ(job.result.sErr, "");
            if (job.asArgs[1] == "IOBANKBYPASS")
            {
                char szValue[8];
                // Writes the value in the summary's form, so that the two can be compared as text:
                // "200" would become "0xc8". Four characters and the NUL fit in the buffer of 8.
                snprintf(szValue, sizeof szValue, "0x%02x", atoi(job.asArgs[2].c_str()));
                mapWritten[job.asArgs[0]].insert(szValue);
            }
        }

        // The command ends with 1 when a state file cannot be read back, so this one call checks
        // the files of the whole chassis.
        RunResult status = Command({"status"});
        ASSERT_EQ(status.nExitCode, 0) << "every file reads back: " << status.sErr;
        for (const char *szSlot : scenario.vszBypassSlots)
        {
            std::string sKept = KeptPart(Run({szSlot, "SUM"}));
            // A summary ends with the bypass, "0x" and two digits, so the last four characters are
            // the value. It still reads 0x00 if the bypass changes were lost, and no job writes
            // that.
            std::string sBypass = sKept.substr(sKept.size() - 4);
            EXPECT_EQ(mapWritten[szSlot].count(sBypass), 1u) << szSlot << ": " << sKept;
        }
        // Loads never empty an EEPROM for good here, so whichever finished last, some name must be
        // left. Its absence would mean that a bypass change wrote back a state it had read before
        // the load.
        for (const char *szSlot : scenario.vszLoadSlots)
        {
            std::string sKept = KeptPart(Run({szSlot, "SUM"}));
            EXPECT_NE(sKept.find("EEPROM \""), std::string::npos)
                << szSlot << ": a change undid an EEPROM load: " << sKept;
        }
        for (const auto &entry : std::filesystem::directory_iterator(sFolder))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " left behind";
    }
}

/* The default folder: $XDG_RUNTIME_DIR/zorvan-sim here, so that the test
   never touches the user's own. */
class DefaultFolder : public Chassis
{
  protected:
    // The scratch folder itself plays the part of the runtime folder, and this is the name the
    // program adds to it. The tests need the path to prepare it or look at it; it does not exist
    // when a test begins.
    std::string sDefault = scratch.File("zorvan-sim");

    // ZORVAN_SIM_STATE must remain the first entry: the refusal test replaces element 0 to run the
    // same checks on a named folder.
    std::vector<std::string> DefaultEnv() const
    {
        return {"ZORVAN_SIM_STATE=", "XDG_RUNTIME_DIR=" + scratch.Path(),
                "ZORVAN_SIM_LOAD_VOLATILE_MS=0"};
    }
};

TEST_F(DefaultFolder, IsMadePrivateAndKept)
{
    RunResult load = RunProgram({"7", "LOAD_VOLATILE", Sample(SVF)}, DefaultEnv());
    ASSERT_EQ(load.nExitCode, 0);
    EXPECT_EQ(load.sErr, "");
    struct stat info;
    // lstat does not follow links, so this proves that the program made a real folder at the path
    // and not a link to one.
    ASSERT_EQ(lstat(sDefault.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    RunResult summary = RunProgram({"7", "SUM"}, DefaultEnv());
    EXPECT_EQ(summary.sErr, "");
    EXPECT_EQ(KeptPart(summary), Kept(SVF, "", "0x00"));
}

/* The default folder and a folder that ZORVAN_SIM_STATE names pass the
   same checks, and each refusal ends with its way out. */
TEST_F(DefaultFolder, RefusedWithOneWarningAndAFreshChassis)
{
    // The remedy for the folders that a chmod cannot mend: links, plain files and folders that
    // belong to someone else.
    const std::string sOther = "ZORVAN_SIM_STATE=a folder of your own, or ZORVAN_SIM_STATE=none";
    struct
    {
        const char *szName;
        // Puts the unsuitable thing at the given path, or returns false if this user cannot. The
        // open folders are made with mkdir and then chmod because the umask applies to mkdir's
        // mode: under 022, a mkdir with 0770 would give 0750, and the expected message would not
        // match.
        std::function<bool(const std::string &)> fnArrange;
        std::string sWhy;
        // Selects the expected remedy. It is set for the caller's own folders whose mode alone is
        // wrong, where chmod 700 is enough.
        bool bChmod;
        int nUser; /* -1: the caller */
    } aCases[] = {
        {"symbolic link",
         [this](const std::string &sPath)
         {
             // The target is a private folder of the caller's, so that nothing but the link itself
             // can be the reason for the refusal.
             return mkdir(scratch.File("elsewhere").c_str(), 0700) == 0 &&
                    symlink(scratch.File("elsewhere").c_str(), sPath.c_str()) == 0;
         },
         "is a symbolic link", false, -1},
        {"open to others",
         [](const std::string &sPath)
         { return mkdir(sPath.c_str(), 0700) == 0 && chmod(sPath.c_str(), 0755) == 0; },
         "is open to other users (mode 0755)", true, -1},
        {"open to the group",
         [](const std::string &sPath)
         { return mkdir(sPath.c_str(), 0700) == 0 && chmod(sPath.c_str(), 0770) == 0; },
         "is open to other users (mode 0770)", true, -1},
        {"shared as /tmp is",
         [](const std::string &sPath)
         { return mkdir(sPath.c_str(), 0700) == 0 && chmod(sPath.c_str(), 01777) == 0; },
         "is open to other users (mode 1777)", true, -1},
        {"a file", [](const std::string &sPath) { return creat(sPath.c_str(), 0600) >= 0; },
         "is not a folder", false, -1},
        {"owned by another user",
         [](const std::string &sPath)
         {
             // Giving a folder away takes root, so for other users the case reports false and is
             // skipped. The message's "not to user 0" relies on this too.
             return getuid() == 0 && mkdir(sPath.c_str(), 0700) == 0 &&
                    chown(sPath.c_str(), NOBODY, NOBODY) == 0;
         },
         "belongs to user 65534, not to user 0", false, -1},
        /* Another user's private folder cannot even be opened: named as
           whose it is all the same. */
        {"another user's private folder",
         [this](const std::string &sPath)
         {
             // The scratch folder is opened to 0755 so that the other user can get as far as the
             // private folder inside it. It stays open from then on.
             return getuid() == 0 && chmod(scratch.Path().c_str(), 0755) == 0 &&
                    mkdir(sPath.c_str(), 0700) == 0;
         },
         "belongs to user 0, not to user 65534", false, NOBODY},
    };
    // The default pass has to come first. The last case leaves the scratch folder at 0755, and a
    // runtime folder open to others is not accepted as the place for the default folder, so a
    // later default pass would get another warning.
    for (bool bDefault : {true, false})
        for (const auto &c : aCases)
        {
            /* As another user the default would not be this folder: its
               XDG_RUNTIME_DIR is not that user's. */
            if (bDefault && c.nUser >= 0)
                continue;
            SCOPED_TRACE(std::string(c.szName) + (bDefault ? ", default" : ", ZORVAN_SIM_STATE"));
            std::string sPath = bDefault ? sDefault : scratch.File("named");
            std::error_code error;
            // Clears what the previous case left at the same path. remove_all takes away a link
            // and not its target, so the link's target is removed separately. The overload with an
            // error code does not throw when there is nothing to remove.
            std::filesystem::remove_all(sPath, error);
            std::filesystem::remove_all(scratch.File("elsewhere"), error);
            // Goes on to the next case with a printed note. GTEST_SKIP would leave the whole test,
            // and with it the cases that this user can arrange.
            if (!c.fnArrange(sPath))
            {
                std::cout << "[ SKIPPED  ] cannot arrange a folder " << c.szName
                          << " as this user\n";
                continue;
            }
            std::vector<std::string> asEnv = DefaultEnv();
            if (!bDefault)
                asEnv[0] = "ZORVAN_SIM_STATE=" + sPath;
            RunOptions options;
            options.nUser = c.nUser;
            /* Without arguments: the usage text, exit code 1, once it starts. */
            if (c.nUser >= 0 && RunProgram({}, asEnv, options).nExitCode != 1)
            {
                std::cout << "[ SKIPPED  ] user " << c.nUser << " cannot reach the build tree\n";
                continue;
            }
            // The part that the program's warning and the command's message have in common; they
            // differ in what stands before it. For a default folder with mode 0755 it reads: is
            // open to other users (mode 0755): PATH; remedy: chmod 700 PATH, or
            // ZORVAN_SIM_STATE=none.
            std::string sReason =
                std::string(bDefault ? "" : "that ZORVAN_SIM_STATE names ") + c.sWhy + ": " +
                sPath + "; remedy: " +
                (c.bChmod ? "chmod 700 " + sPath + ", or ZORVAN_SIM_STATE=none" : sOther) + "\n";
            std::string sWarning = "ZORVAN sim: not keeping the chassis state, this run starts "
                                   "with a fresh chassis that is not kept: the folder " +
                                   sReason;
            // The program treats a refused folder as a warning: the driver calls succeed and the
            // exit code is 0. The summary that follows still shows bypass 0x00, so the 5 was kept
            // nowhere it could find.
            RunResult bypass = RunProgram({"1", "IOBANKBYPASS", "5"}, asEnv, options);
            EXPECT_EQ(bypass.nExitCode, 0);
            EXPECT_NE(bypass.sOut.find("FPGA Done (Status=0)"), std::string::npos);
            EXPECT_EQ(bypass.sErr, sWarning);
            RunResult summary = RunProgram({"1", "SUM"}, asEnv, options);
            EXPECT_EQ(summary.sErr, sWarning);
            EXPECT_EQ(KeptPart(summary), Kept("", "", "0x00"));
            // The command has nothing to do without a kept chassis, so the refusal that is a
            // warning for the program is an error with exit code 1 here.
            RunResult status = RunCommand(CHASSIS_COMMAND, {"status"}, asEnv, options);
            EXPECT_EQ(status.nExitCode, 1);
            EXPECT_EQ(status.sErr,
                      "ZorvanSimChassis: cannot use the chassis state: the folder " + sReason);
            // For the link case this path leads through the link, so it also shows that nothing
            // was written into the folder it points to. A plain file in the path just gives false,
            // as the error code takes the failure.
            EXPECT_FALSE(std::filesystem::exists(sPath + "/slot-1.txt", error));
        }
}

/* XDG_RUNTIME_DIR holds the default folder only when it is an absolute
   path to an existing folder of the user's, closed to others; else the
   chassis is kept in /tmp/zorvan-sim-<uid>, with one warning, and nothing
   is made where XDG_RUNTIME_DIR points. The runs only read the chassis,
   so the fallback folder gets no file. */
TEST_F(DefaultFolder, UnusableRuntimeFolderFallsBackWithOneWarning)
{
    std::string sFile = scratch.File("a-file"), sOpen = scratch.File("open"),
                sOthers = scratch.File("others");
    ASSERT_GE(creat(sFile.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(sOpen.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sOpen.c_str(), 0755), 0);
    // Only root can make a folder that belongs to someone else. For other users that case gets an
    // empty sValue, which the loop passes over.
    bool bRoot = getuid() == 0;
    if (bRoot)
    {
        ASSERT_EQ(mkdir(sOthers.c_str(), 0700), 0);
        ASSERT_EQ(chown(sOthers.c_str(), NOBODY, NOBODY), 0);
    }
    ASSERT_EQ(mkdir(scratch.File("work").c_str(), 0700), 0);
    const struct
    {
        // sMade is the path that would appear if the program made folders where the variable
        // points. For no/such/run it is the topmost missing folder, "no", since making any part of
        // the path would begin there. It is empty for the plain file, which cannot hold anything.
        std::string sValue, sWhy, sMade;
    } aCases[] = {
        {"relxdg", "is not an absolute path", scratch.File("work/relxdg")},
        {scratch.File("no/such/run"), "names no folder: No such file or directory",
         scratch.File("no")},
        {sFile, "is not a folder", ""},
        {sOpen, "is open to other users (mode 0755)", sOpen + "/zorvan-sim"},
        {bRoot ? sOthers : "", "belongs to user 65534, not to user 0", sOthers + "/zorvan-sim"},
    };
    // This folder lies outside the scratch folder and may be in real use by the user who runs the
    // tests. The runs below must therefore stay with SUM and status; a load or a bypass change
    // here would alter that user's chassis.
    std::string sFallback = "/tmp/zorvan-sim-" + std::to_string(geteuid());
    RunOptions options;
    // The runs start in this folder, so a relative value like "relxdg" would lead to work/relxdg.
    // That makes the check that nothing was made there look in the right place.
    options.sWorkDir = scratch.File("work");
    for (const auto &c : aCases)
    {
        if (c.sValue.empty())
            continue;
        SCOPED_TRACE(c.sValue);
        std::vector<std::string> asEnv = {"ZORVAN_SIM_STATE=", "XDG_RUNTIME_DIR=" + c.sValue};
        std::error_code error;
        std::string sWarning = "XDG_RUNTIME_DIR " + c.sWhy + ", so the chassis state is kept in " +
                               sFallback + ": XDG_RUNTIME_DIR=" + c.sValue + "\n";
        RunResult summary = RunProgram({"7", "SUM"}, asEnv, options);
        EXPECT_EQ(summary.nExitCode, 0);
        // Only the first line is compared, because the fallback folder may hold anything and add
        // warnings of its own. If stderr has no line end, find gives npos, npos + 1 wraps to 0,
        // and the empty text fails the comparison.
        EXPECT_EQ(summary.sErr.substr(0, summary.sErr.find('\n') + 1), "ZORVAN sim: " + sWarning);
        RunResult status = RunCommand(CHASSIS_COMMAND, {"status"}, asEnv, options);
        EXPECT_EQ(status.sErr.substr(0, status.sErr.find('\n') + 1),
                  "ZorvanSimChassis: " + sWarning);
        EXPECT_NE(status.sOut.find(" kept in " + sFallback + "\n"), std::string::npos)
            << status.sOut;
        if (!c.sMade.empty())
        {
            EXPECT_FALSE(std::filesystem::exists(c.sMade, error)) << c.sMade;
        }
    }
}

/* Read-only to the run, though its own: as root the run goes on as
   another user, since root may write anywhere. That user may not reach the
   build tree (a clone in a folder that only root can enter): the program,
   the simulated board beside it and the sample are copied into the
   scratch folder first, in the build tree's layout, and run from there.
   The driver calls still
   succeed. */
TEST_F(Chassis, FolderThatCannotBeWritten)
{
    RunOptions options;
    std::string sProgram = g_szProgram;
    std::string sSample = Sample(SVF);
    // Made by the test, since the program could not make it and then find it closed to writing. It
    // starts private and gets its final mode last.
    ASSERT_EQ(mkdir(sFolder.c_str(), 0700), 0);
    if (getuid() == 0)
    {
        options.nUser = NOBODY;
        namespace fs = std::filesystem;
        // The program is copied to bin and the library to lib beside it, because the program looks
        // for the library relative to its own place. Copying only the program would end in a run
        // that cannot start.
        fs::path built(g_szProgram);
        fs::path library = built.parent_path() / ".." / "lib" / "libZORVAN.so";
        fs::create_directories(scratch.File("bin"));
        fs::create_directories(scratch.File("lib"));
        sProgram = scratch.File("bin/") + built.filename().string();
        sSample = scratch.File(SVF);
        fs::copy_file(built, sProgram);
        fs::copy_file(library, scratch.File("lib/libZORVAN.so"));
        fs::copy_file(Sample(SVF), sSample);
        // The other user needs to enter these folders to start the copy. The chassis folder is
        // opened along with them, but gets its owner and its final mode further down, after the
        // trial start.
        for (const char *szPath : {"", "bin", "lib", "chassis"})
            ASSERT_EQ(chmod(scratch.File(szPath).c_str(), 0755), 0) << szPath;
        /* Without arguments: the usage text, exit code 1, once it starts. */
        if (RunCommand(sProgram, {}, Env(), options).nExitCode != 1)
            GTEST_SKIP() << "user " << NOBODY << " cannot run a program in " << scratch.Path()
                         << " (the temporary folder is closed to that user)";
        ASSERT_EQ(chown(sFolder.c_str(), NOBODY, NOBODY), 0);
    }
    // Must come after the chown and the 0755 above. The folder now belongs to the user of the run
    // and is closed to others, so it passes the folder checks; only the making of files in it
    // fails.
    ASSERT_EQ(chmod(sFolder.c_str(), 0500), 0);

    // The lock file is the first file that a change has to make, so it is the one named. The
    // summary further down takes the same folder without a warning, so a missing lock file does
    // not stop a read.
    std::string sWarning = "ZORVAN sim: cannot keep the state of QT720 in slot 7, the run goes "
                           "on: cannot open the lock file slot-7.lock: Permission denied; chassis "
                           "folder " +
                           sFolder + "; remedy: ZORVAN_SIM_STATE=none runs without keeping it\n";
    // A load changes the state twice: it empties the target when it starts and enters the name
    // when it completes. Both changes fail here, and the comparison with a single warning shows
    // that the second stays silent.
    RunResult load = RunCommand(sProgram, {"7", "LOAD_VOLATILE", sSample}, Env(), options);
    EXPECT_EQ(load.nExitCode, 0);
    EXPECT_EQ(load.sOut, "FPGA Done (Status=0)\r\n");
    EXPECT_EQ(load.sErr, sWarning) << "one warning for the load's two changes";

    RunResult summary = RunCommand(sProgram, {"7", "SUM"}, Env(), options);
    EXPECT_EQ(summary.nExitCode, 0);
    EXPECT_EQ(summary.sErr, "") << "reading an unwritable folder is no fault";
    EXPECT_EQ(KeptPart(summary), Kept("", "", "0x00"));
}

TEST_F(Chassis, CommandLine)
{
    // The help text is kept because a wrong command line must print the same text after its
    // message. That way the usage is written out in no test but checked in its first line.
    RunResult help = Command({"--help"});
    EXPECT_EQ(help.nExitCode, 0);
    EXPECT_EQ(help.sOut.rfind("Usage: ZorvanSimChassis status\n", 0), 0u) << help.sOut;
    EXPECT_EQ(help.sErr, "");

    struct
    {
        // The literal with the ESC byte is split in two because a hex escape takes in as many hex
        // digits as follow: "\x1batus" would be read as \x1ba and then "tus".
        std::vector<std::string> asArgs;
        std::string sMessage;
    } aBad[] = {
        {{}, "no command given"},
        {{"start"}, "unknown command \"start\""},
        /* What was typed, shown escaped: the ESC reaches no terminal. */
        {{"st\x1b"
          "atus"},
         "unknown command \"st\\x1Batus\""},
        {{"status", "7"}, "too many arguments for status"},
        {{"reset", "all"}, "too many arguments for reset"},
        {{"power-cycle", "7", "8"}, "too many arguments for power-cycle"},
    };
    for (const auto &c : aBad)
    {
        RunResult result = Command(c.asArgs);
        EXPECT_EQ(result.nExitCode, 1) << c.sMessage;
        EXPECT_EQ(result.sOut, "");
        EXPECT_EQ(result.sErr, "ZorvanSimChassis: " + c.sMessage + "\n\n" + help.sOut);
    }

    // The slot is well formed but holds no board. That is no mistake in the command line, so the
    // message comes without the usage text.
    RunResult empty = Command({"power-cycle", "5"});
    EXPECT_EQ(empty.nExitCode, 1);
    EXPECT_EQ(empty.sErr,
              "ZorvanSimChassis: no board in slot 5 (ZORVAN_SIM_BOARDS sets the chassis)\n");
}

/* A slot that the program refuses: the command and ZORVAN_SIM_BOARDS
   refuse it in the program's words. */
TEST_F(Chassis, SlotsAreRefusedInTheProgramsWords)
{
    const std::string sForms =
        ": expected a slot number from 0 to 32767 (decimal, hexadecimal after 0x or octal after 0) "
        "or a bus/device address as lspci shows it (BB:DD.F or 0000:BB:DD.F, function 0)";
    const char *const szMalformed = "is not a slot number or bus/device address";
    const char *const szNotOpenable =
        "names a domain or function other than 0, which the driver's number has no room for";
    struct
    {
        const char *szSlot, *szProblem;
    } aCases[] = {
        {"seven", szMalformed},          {"7x", szMalformed},        {"", szMalformed},
        {"06:0c", szMalformed},          {"-1", "is out of range"},  {"32768", "is out of range"},
        {"0001:06:0c.0", szNotOpenable}, {"06:0c.1", szNotOpenable},
    };
    std::string sUsage = Command({"--help"}).sOut;
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(c.szSlot);
        // The shared words, without the article: the program and the command put "The " before
        // them and the board list warning "the ". For "7x" it begins: slot or address "7x" is not
        // a slot number or bus/device address: expected a slot number.
        std::string sRefusal =
            "slot or address \"" + std::string(c.szSlot) + "\" " + c.szProblem + sForms;
        // The program prints more than this line, so it is searched for with the line ends around
        // it. The command's stderr is compared as a whole.
        RunResult program = Run({c.szSlot, "SUM"});
        EXPECT_EQ(program.nExitCode, 1);
        EXPECT_NE(program.sErr.find("\nThe " + sRefusal + ".\n"), std::string::npos)
            << program.sErr;

        RunResult command = Command({"power-cycle", c.szSlot});
        EXPECT_EQ(command.nExitCode, 1);
        EXPECT_EQ(command.sOut, "");
        EXPECT_EQ(command.sErr, "ZorvanSimChassis: The " + sRefusal + ".\n\n" + sUsage);

        std::string sEntry = std::string(c.szSlot) + "=QT720";
        // A bad entry in the list costs only that entry: it is named in a warning, and status
        // still ends with 0.
        RunResult status = Command({"status"}, {"ZORVAN_SIM_BOARDS=" + sEntry});
        EXPECT_EQ(status.nExitCode, 0);
        EXPECT_EQ(status.sErr, "ZORVAN sim: ignoring ZORVAN_SIM_BOARDS entry \"" + sEntry +
                                   "\": the " + sRefusal + "\n");
    }
}

/* ZORVAN_SIM_BOARDS, the program and the command read a slot alike: 010
   is octal, 06:0d.0 the address 0x60d. */
TEST_F(Chassis, SlotsAreReadAsTheProgramReadsThem)
{
    // 010 is octal for 8, and 06:0d.0 is 6 * 256 + 13 = 0x60d. The runs below use other spellings
    // for the same boards on purpose, and status prints them as "slot 8" and "address 0x60d".
    const std::vector<std::string> asBoards = {"ZORVAN_SIM_BOARDS=010=QT410E,06:0d.0=QT410"};
    RunClean({"010", "IOBANKBYPASS", "3"}, asBoards);
    RunClean({"0x60d", "IOBANKBYPASS", "4"}, asBoards);
    RunResult status = Command({"status"}, asBoards);
    EXPECT_EQ(status.sErr, "");
    EXPECT_NE(status.sOut.find("\nslot 8         QT410E  none                             empty  "
                               "                          0x03\n"),
              std::string::npos)
        << status.sOut;
    EXPECT_NE(status.sOut.find("\naddress 0x60d  QT410   none                             empty  "
                               "                          0x04\n"),
              std::string::npos)
        << status.sOut;
    // Cycles the board through its third spelling. Slot 8 must keep 0x03, so that an address
    // misread as another slot would show.
    EXPECT_EQ(Command({"power-cycle", "06:0d.0"}, asBoards).nExitCode, 0);
    EXPECT_EQ(KeptPart(Run({"06:0d.0", "SUM"}, asBoards)), Kept("", "", "0x00"));
    EXPECT_EQ(KeptPart(Run({"8", "SUM"}, asBoards)), Kept("", "", "0x03"));
}

/* Names that would break a line or move the cursor are shown as the
   state file writes them; a backslash is part of a POSIX name. */
TEST_F(Chassis, NamesAreShownEscaped)
{
    // The first name holds a line feed and an ESC byte, the second one backslash. Both files exist
    // under exactly these names, so the loads are given the raw bytes and only the output is
    // escaped.
    std::string sOdd = scratch.File("x\ny\x1b[31m.svf"),
                sBackslash = scratch.File("design\\v2.svf");
    for (const std::string &sPath : {sOdd, sBackslash})
        WriteFile(sPath, "x");
    RunClean({"7", "LOAD_VOLATILE", sOdd});
    RunClean({"7", "LOAD_EEPROM", sBackslash});
    // File names are escaped with lower-case hex digits, \x1b, as in the state file. Folder names
    // and command words in messages use upper case, \x1B, so the two forms cannot be exchanged in
    // expected texts.
    const std::string sFpga = "\"x\\x0ay\\x1b[31m.svf\"", sEeprom = "\"design\\\\v2.svf\"";
    RunResult summary = Run({"7", "SUM"});
    EXPECT_EQ(summary.sOut, "Board Summary: Simulated QT720 (type 3) in slot 7, serial ZQ720-0007, "
                            "1024 MiB memory, FPGA configuration " +
                                sFpga + ", EEPROM " + sEeprom +
                                ", I/O bank bypass 0x00.\nFPGA Done (Status=0)\r\n");
    RunResult status = Command({"status"});
    // The column is 33 wide and counts the escaped text with its quotes. The first name takes 20
    // characters and is followed by 13 spaces, the second takes 16 and gets 17.
    EXPECT_NE(status.sOut.find("\nslot 7         QT720   " + sFpga +
                               std::string(33 - sFpga.size(), ' ') + sEeprom +
                               std::string(33 - sEeprom.size(), ' ') + "0x00\n"),
              std::string::npos)
        << status.sOut;
    // One line names the folder, one holds the headings and five show the boards of the default
    // chassis, 7 in all. A raw line feed from the name would make it 8.
    EXPECT_EQ(std::count(status.sOut.begin(), status.sOut.end(), '\n'), 7) << status.sOut;
    RunResult cycle = Command({"power-cycle", "7"});
    EXPECT_EQ(cycle.sOut, "Power-cycled QT720 in slot 7: FPGA configured from the EEPROM with " +
                              sEeprom + "\n");
}

/* Two names of 250 bytes and a bypass: the program's summary keeps the
   bypass, the names give way. */
TEST_F(Chassis, LongNamesLeaveTheSummarysFieldsWhole)
{
    // Each name is 246 + 4 = 250 bytes, short enough for a file name. Together they take 500
    // characters, which leaves too little of the summary's 511 for the other fields, so the names
    // must be shortened.
    std::string sFpga = std::string(246, 'a') + ".svf", sEeprom = std::string(246, 'b') + ".rpd";
    WriteFile(scratch.File(sFpga), "x");
    WriteFile(scratch.File(sEeprom), "x");
    RunClean({"1", "LOAD_VOLATILE", scratch.File(sFpga)});
    RunClean({"1", "LOAD_EEPROM", scratch.File(sEeprom)});
    RunClean({"1", "IOBANKBYPASS", "0x2a"});
    RunResult summary = Run({"1", "SUM"});
    EXPECT_EQ(summary.nExitCode, 0);
    std::string sLine = summary.sOut.substr(0, summary.sOut.find('\n') + 1);
    // The text between the prefix and the closing period is filled to exactly 511 characters. The
    // checks below show how: each name keeps its beginning and its extension and loses its middle
    // to "...", and the bypass at the end is whole.
    EXPECT_EQ(sLine.size(), strlen("Board Summary: ") + 511 + strlen(".\n")) << sLine;
    const std::string sEnd = ".rpd\", I/O bank bypass 0x2a.\n";
    EXPECT_EQ(sLine.substr(sLine.size() - sEnd.size()), sEnd) << sLine;
    EXPECT_NE(sLine.find(" memory, FPGA configuration \"aaaa"), std::string::npos) << sLine;
    EXPECT_NE(sLine.find("a...a"), std::string::npos) << sLine;
    EXPECT_NE(sLine.find("a.svf\", EEPROM \"bbbb"), std::string::npos) << sLine;
    EXPECT_NE(sLine.find("b...b"), std::string::npos) << sLine;
}

/* A folder's name from outside, its control bytes shown escaped; its
   state files are where the name says. */
TEST_F(Chassis, FolderNameIsShownEscaped)
{
    // The literal is split after \x07 because the "a" that follows is a hex digit and would be
    // taken into the escape.
    const std::string sOdd = scratch.File("st\x1b]0;x\x07"
                                          "ate");
    RunResult status = Command({"status"}, {"ZORVAN_SIM_STATE=" + sOdd});
    EXPECT_EQ(status.nExitCode, 0) << status.sErr;
    const std::string sShown = scratch.File("st\\x1B]0;x\\x07ate");
    EXPECT_EQ(status.sOut.rfind("Chassis state kept in " + sShown + "\nSLOT ", 0), 0u)
        << status.sOut;
    RunResult reset = Command({"reset"}, {"ZORVAN_SIM_STATE=" + sOdd});
    EXPECT_EQ(reset.sOut, "Chassis in " + sShown + " back to its factory state\n");
    // The escaped form is for display only. The state file is looked for under the raw name, which
    // shows that the bytes themselves were used for the folder.
    RunClean({"1", "IOBANKBYPASS", "5"}, {"ZORVAN_SIM_STATE=" + sOdd});
    EXPECT_NE(ReadFile(sOdd + "/slot-1.txt").find("bypass 0x05"), std::string::npos);
}

TEST_F(Chassis, CommandShowsPowerCyclesAndResets)
{
    // The list changes the default chassis rather than replacing it: slot 5 gets a board and slot
    // 8 loses its own, while 1, 2, 7 and 0x60c remain, as the table below shows.
    const std::vector<std::string> asBoards = {"ZORVAN_SIM_BOARDS=5=QT410E,8=none"};
    RunClean({"5", "IOBANKBYPASS", "12"}, asBoards);
    // The EEPROM is loaded before the FPGA and with another file, so the two columns differ and
    // the power cycle below has something to change.
    RunClean({"7", "LOAD_EEPROM", Sample(RPD)}, asBoards);
    RunClean({"7", "LOAD_VOLATILE", Sample(SVF)}, asBoards);

    RunResult status = Command({"status"}, asBoards);
    EXPECT_EQ(status.nExitCode, 0) << status.sErr;
    // The whole table is compared, so widths, order and headings are all fixed here. The bypass 12
    // appears as 0x0c, and boards that no run has touched are listed in their power-on state.
    EXPECT_EQ(status.sOut,
              "Chassis state kept in " + sFolder +
                  "\n"
                  "SLOT           MODEL   FPGA CONFIGURATION               EEPROM            "
                  "               BYPASS\n"
                  "slot 1         QT410   none                             empty             "
                  "               0x00\n"
                  "slot 2         QT410E  none                             empty             "
                  "               0x00\n"
                  "slot 5         QT410E  none                             empty             "
                  "               0x0c\n"
                  "slot 7         QT720   \"ZORVANExample-Tutorial.svf\"     "
                  "\"ZorvanExampleIRQx250ms.rpd\"     0x00\n"
                  "address 0x60c  QT410   none                             empty             "
                  "               0x00\n");

    /* The program's slot forms: octal 07 and hex 0x5. */
    RunResult cycle = Command({"power-cycle", "07"}, asBoards);
    EXPECT_EQ(cycle.nExitCode, 0);
    EXPECT_EQ(cycle.sOut, "Power-cycled QT720 in slot 7: FPGA configured from the EEPROM with "
                          "\"ZorvanExampleIRQx250ms.rpd\"\n");
    cycle = Command({"power-cycle", "0x5"}, asBoards);
    EXPECT_EQ(cycle.sOut, "Power-cycled QT410E in slot 5: no FPGA configuration\n");
    EXPECT_EQ(KeptPart(Run({"5", "SUM"}, asBoards)), Kept("", "", "0x00"));
    EXPECT_EQ(KeptPart(Run({"7", "SUM"}, asBoards)), Kept(RPD, RPD, "0x00"));

    RunResult reset = Command({"reset"}, asBoards);
    EXPECT_EQ(reset.nExitCode, 0);
    EXPECT_EQ(reset.sOut, "Chassis in " + sFolder + " back to its factory state\n");
    EXPECT_EQ(KeptPart(Run({"7", "SUM"}, asBoards)), Kept("", "", "0x00"));

    // Reset has just brought the chassis back, so this file is the only damaged one. status
    // reports it and ends with 1, without mending it.
    WriteFile(sFolder + "/slot-2.txt", "damaged");
    status = Command({"status"}, asBoards);
    EXPECT_EQ(status.nExitCode, 1);
    EXPECT_EQ(status.sErr, "ZorvanSimChassis: state file slot-2.txt: it is not a board state "
                           "file; chassis folder " +
                               sFolder + "\n");
    // Naming the damaged slot is enough to repair it: the cycle writes a complete state in its
    // place, and the following status ends with 0 again.
    cycle = Command({"power-cycle", "2"}, asBoards);
    EXPECT_EQ(cycle.nExitCode, 0) << "a power cycle rewrites a damaged file";
    EXPECT_EQ(Command({"status"}, asBoards).nExitCode, 0);

    RunResult none = Command({"power-cycle"}, {"ZORVAN_SIM_STATE=none"});
    EXPECT_EQ(none.nExitCode, 0);
    EXPECT_EQ(none.sOut, "Nothing to power-cycle: with ZORVAN_SIM_STATE=none every run powers "
                         "up a fresh chassis\n");
}

/* The command is the chassis, not a board under test: it reads the chassis
   settings and none of the test controls. */
TEST_F(Chassis, CommandLeavesTheTestControlsAlone)
{
    RunClean({"7", "LOAD_EEPROM", Sample(RPD)});
    const std::string sTrace = scratch.File("trace.log");
    // Any of these three settings would show if the command obeyed it: a trace file would appear,
    // the malformed value would cause a warning, and the last one would kill the command before
    // its change took effect.
    RunResult cycle =
        Command({"power-cycle", "7"}, {"ZORVAN_SIM_TRACE=" + sTrace, "ZORVAN_SIM_FAIL=malformed",
                                       "ZORVAN_SIM_STATE_DIE_BEFORE_RENAME=1"});
    EXPECT_EQ(cycle.nExitCode, 0) << cycle.sErr;
    EXPECT_EQ(cycle.sErr, "") << "no warning about a control it does not read";
    EXPECT_EQ(cycle.sOut, "Power-cycled QT720 in slot 7: FPGA configured from the EEPROM with "
                          "\"ZorvanExampleIRQx250ms.rpd\"\n");
    EXPECT_FALSE(std::filesystem::exists(sTrace)) << "the command opens no trace";
    EXPECT_EQ(KeptPart(Run({"7", "SUM"})), Kept(RPD, RPD, "0x00")) << "the power cycle was kept";
}

TEST_F(Chassis, FileSavedWithCrLfReadsAsLf)
{
    RunClean({"1", "IOBANKBYPASS", "1"});
    // Puts a carriage return before each line feed. It is accepted only as part of a line end; a
    // lone one within a line counts as part of the value, as the damaged-file cases show.
    std::string sCrLf;
    for (char c : GOOD_SLOT_1)
        sCrLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    WriteFile(sFolder + "/slot-1.txt", sCrLf);
    RunResult summary = Run({"1", "SUM"});
    EXPECT_EQ(summary.sErr, "");
    EXPECT_EQ(KeptPart(summary), Kept("a.svf", "", "0x03"));
    // The change reads the CRLF text and writes the file anew, so the carriage returns disappear
    // while the fpga name is carried over.
    RunClean({"1", "IOBANKBYPASS", "4"});
    EXPECT_EQ(ReadFile(sFolder + "/slot-1.txt"),
              GOOD_SLOT_1.substr(0, GOOD_SLOT_1.size() - 3) + "04\n")
        << "written back with LF";
}

/* A state, temporary or lock file that is no regular file (a FIFO that
   another process might never open, a link to elsewhere) is never waited
   on: a read starts from power-on, a change is not kept, the run goes on.
   Every run has a time limit, so that a hang fails instead of waiting. */
TEST_F(Chassis, FilesThatAreNoRegularFilesNeverHang)
{
    const std::string sPowerOn = "; QT410 in slot 1 starts as at power-on; chassis folder ";
    const std::string sNotKept = "ZORVAN sim: cannot keep the state of QT410 in slot 1, the run "
                                 "goes on: ";
    const std::string sRemedy = "; remedy: ZORVAN_SIM_STATE=none runs without keeping it\n";
    struct
    {
        const char *szFile;
        bool bFifo; /* else a symbolic link to a file elsewhere */
        // Both texts stop before the folder's name, which differs per case and is added when they
        // are compared. An empty sReadWarning means that a read gives the same warning as a
        // change, except for the .tmp case, where a read gives none.
        std::string sChangeWarning, sReadWarning;
        // status ends with 1 where it cannot read the slot, and with 0 for the .tmp file, which a
        // read does not touch.
        int nStatusExit;
    } aCases[] = {
        {"slot-1.txt", true,
         "ZORVAN sim: state file slot-1.txt: it is a FIFO, not a regular file" + sPowerOn, "", 1},
        {"slot-1.txt", false,
         "ZORVAN sim: state file slot-1.txt: it is a symbolic link, not a regular file" + sPowerOn,
         "", 1},
        {"slot-1.tmp", true,
         sNotKept + "cannot create slot-1.tmp: it is a FIFO, not a regular file; chassis folder ",
         "", 0},
        {"slot-1.lock", true,
         sNotKept + "cannot open the lock file slot-1.lock: it is a FIFO, not a regular file; "
                    "chassis folder ",
         "ZORVAN sim: cannot open the lock file slot-1.lock: it is a FIFO, not a regular file" +
             sPowerOn,
         1},
    };
    RunOptions limited;
    limited.nTimeoutMs = 10000;
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(std::string(c.szFile) + (c.bFifo ? " FIFO" : " link"));
        sFolder = scratch.File(std::string(c.szFile) + (c.bFifo ? "-fifo" : "-link"));
        // Makes a proper state first, so that there is an old state with bypass 0x03 to keep or
        // lose, and the real file can then be replaced.
        RunClean({"1", "IOBANKBYPASS", "3"});
        std::string sPath = sFolder + "/" + c.szFile, sBefore = ReadFile(sFolder + "/slot-1.txt");
        std::string sElsewhere = scratch.File("elsewhere.txt");
        // The link leads to a valid state for the same slot, with "a.svf" and bypass 0x03. If a
        // run followed the link it would read this without complaint, and the summary would differ
        // from power-on.
        WriteFile(sElsewhere, GOOD_SLOT_1);
        // The result is not looked at because the .tmp file does not exist at this point: the
        // change above has already renamed it.
        unlink(sPath.c_str());
        ASSERT_EQ(
            c.bFifo ? mkfifo(sPath.c_str(), 0600) : symlink(sElsewhere.c_str(), sPath.c_str()), 0);

        RunResult summary = Run({"1", "SUM"}, {}, limited);
        EXPECT_FALSE(summary.bTimedOut);
        EXPECT_EQ(summary.nExitCode, 0);
        std::string sRead = c.sReadWarning.empty() ? c.sChangeWarning : c.sReadWarning;
        if (std::string(c.szFile) == "slot-1.tmp")
        {
            EXPECT_EQ(summary.sErr, "") << "a read needs no temporary file";
            EXPECT_EQ(KeptPart(summary), Kept("", "", "0x03"));
        }
        else
        {
            // The state file is whole in the lock case, yet the summary is that of power-on:
            // without its lock the state is not read at all.
            EXPECT_EQ(summary.sErr, sRead + sFolder + "\n");
            EXPECT_EQ(KeptPart(summary), Kept("", "", "0x00"));
        }

        RunResult status = Command({"status"}, {}, limited);
        EXPECT_FALSE(status.bTimedOut);
        EXPECT_EQ(status.nExitCode, c.nStatusExit) << status.sErr;

        RunResult change = Run({"1", "IOBANKBYPASS", "9"}, {}, limited);
        EXPECT_FALSE(change.bTimedOut);
        EXPECT_EQ(change.nExitCode, 0);
        EXPECT_NE(change.sOut.find("FPGA Done (Status=0)"), std::string::npos);
        if (std::string(c.szFile) == "slot-1.txt")
        {
            EXPECT_EQ(change.sErr, c.sChangeWarning + sFolder + "\n");
            // The rename puts the new file over the link or FIFO itself. lstat is needed to see
            // that, since stat would follow a link that had been left in place.
            struct stat info;
            ASSERT_EQ(lstat(sPath.c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode)) << "the change replaced it with a state file";
            EXPECT_EQ(ReadFile(sElsewhere), GOOD_SLOT_1) << "the link's target untouched";
        }
        else
        {
            // When a change cannot be kept, its warning ends with a remedy. A damaged or odd state
            // file has none, because the change has already replaced it.
            EXPECT_EQ(change.sErr, c.sChangeWarning + sFolder + sRemedy);
            EXPECT_EQ(ReadFile(sFolder + "/slot-1.txt"), sBefore) << "the old state stays whole";
        }

        // Only the time limit is checked. What reset achieves with such a file in its way is left
        // open here.
        RunResult reset = Command({"reset"}, {}, limited);
        EXPECT_FALSE(reset.bTimedOut);
    }
}

/* A write the system refuses (here a file-size limit of 0) gives its one
   warning and the run goes on: the old state stays whole, no temporary
   file is left, and SIGXFSZ never ends the run. The command says it could
   not change the chassis and ends with 1. */
TEST_F(Chassis, RefusedWritesLeaveTheOldStateAndTheRunGoesOn)
{
    const std::string sTrace = scratch.File("trace.log");
    struct
    {
        const char *szName;
        std::vector<std::string> asArgs; /* the command's, when bCommand */
        bool bCommand;
        std::vector<std::string> asMore;
        int nExit;
        std::string sErr;
    } aCases[] = {
        {"bypass",
         {"1", "IOBANKBYPASS", "5"},
         false,
         {},
         0,
         "ZORVAN sim: cannot keep the state of QT410 in slot 1, the run goes on: cannot write "
         "slot-1.tmp: File too large; chassis folder " +
             sFolder + "; remedy: ZORVAN_SIM_STATE=none runs without keeping it\n"},
        {"volatile load",
         {"7", "LOAD_VOLATILE", Sample(SVF)},
         false,
         {},
         0,
         "ZORVAN sim: cannot keep the state of QT720 in slot 7, the run goes on: cannot write "
         "slot-7.tmp: File too large; chassis folder " +
             sFolder + "; remedy: ZORVAN_SIM_STATE=none runs without keeping it\n"},
        {"power cycle",
         {"power-cycle", "1"},
         true,
         {},
         1,
         "ZorvanSimChassis: cannot power-cycle QT410 in slot 1: cannot write slot-1.tmp: File "
         "too large; chassis folder " +
             sFolder + "\n"},
        {"trace",
         {"7", "SUM"},
         false,
         {"ZORVAN_SIM_TRACE=" + sTrace},
         0,
         "ZORVAN sim: cannot write to ZORVAN_SIM_TRACE (File too large), so tracing stops: " +
             sTrace + "\n"},
    };
    // Gives both slots a state of their own before the limit applies, so that the loop has old
    // contents to compare with.
    RunClean({"1", "IOBANKBYPASS", "3"});
    RunClean({"7", "LOAD_EEPROM", Sample(RPD)});
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::string sSlot1 = ReadFile(sFolder + "/slot-1.txt"),
                    sSlot7 = ReadFile(sFolder + "/slot-7.txt");
        // The shell sets the limit and then becomes the program through exec, so the exit code and
        // signal are the program's own. The word "sh" after the script is its $0; the path and the
        // arguments after it make up "$@".
        std::vector<std::string> asArgs = {"-c", "ulimit -f 0 && exec \"$@\"", "sh",
                                           c.bCommand ? CHASSIS_COMMAND : g_szProgram};
        asArgs.insert(asArgs.end(), c.asArgs.begin(), c.asArgs.end());
        RunResult result = RunCommand("/bin/sh", asArgs, Env(c.asMore));
        // By default SIGXFSZ ends a process that writes beyond its limit. An exit without a signal
        // shows that the write came back as an error, which the message then names as "File too
        // large".
        EXPECT_EQ(result.nSignal, 0);
        EXPECT_EQ(result.nExitCode, c.nExit) << result.sOut;
        EXPECT_EQ(result.sErr, c.sErr);
        if (!c.bCommand)
        {
            EXPECT_NE(result.sOut.find("FPGA Done (Status=0)"), std::string::npos) << result.sOut;
        }
        // Both files are compared for every case, also the slot that the case does not touch. The
        // check for .tmp files covers the one that was created but could not be filled.
        EXPECT_EQ(ReadFile(sFolder + "/slot-1.txt"), sSlot1);
        EXPECT_EQ(ReadFile(sFolder + "/slot-7.txt"), sSlot7);
        for (const auto &entry : std::filesystem::directory_iterator(sFolder))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path() << " left behind";
    }
}

/* A trace FIFO whose reader leaves after the first line: the next line
   meets EPIPE, tracing stops with one warning, and the run completes. */
TEST_F(Chassis, TraceReaderThatLeavesEndsTracingNotTheRun)
{
    std::string sFifo = scratch.File("trace.fifo");
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    // Opened before the run starts, so that the FIFO has a reader from the beginning. O_NONBLOCK
    // lets this open return at once, where a plain read-only open would wait for a writer.
    int fdRead = open(sFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fdRead, 0);
    RunResult result;
    // The run needs a thread of its own because RunProgram returns only when the program has
    // ended, and the reader has to leave before that.
    std::thread run(
        [&]
        {
            // The half second that the load takes gives the reader time to go away between the
            // first trace line and the later ones.
            result = RunProgram({"7", "LOAD_VOLATILE", Sample(SVF)},
                                {"ZORVAN_SIM_TRACE=" + sFifo, "ZORVAN_SIM_LOAD_VOLATILE_MS=500"});
        });
    /* Read up to the first line end, then leave. */
    char c = 0;
    // A read of one byte gives 0 while no writer has opened the FIFO and -1 while a writer has
    // nothing to say; both wait a millisecond. The 10000 tries bound the wait, and c becomes a
    // line end only if one was really read.
    for (int nTries = 0; c != '\n' && nTries < 10000; nTries++)
        if (read(fdRead, &c, 1) != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Must come before the join: closing the last reader is what makes the program's next trace
    // write fail, and after the join there would be no write left to fail.
    close(fdRead);
    run.join();
    EXPECT_EQ(c, '\n') << "the run wrote no trace line";
    EXPECT_EQ(result.nSignal, 0);
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_NE(result.sOut.find("FPGA Done (Status=0)"), std::string::npos) << result.sOut;
    EXPECT_EQ(result.sErr, "ZORVAN sim: cannot write to ZORVAN_SIM_TRACE (Broken pipe), so "
                           "tracing stops: " +
                               sFifo + "\n");
}

/* Output that never arrived is no success: one line on standard error
   and exit code 2, whichever command lost it. */
TEST_F(Chassis, CommandReportsLostOutput)
{
    // Also makes slot-7.lock, which the last check of this test reads.
    RunClean({"7", "LOAD_EEPROM", Sample(RPD)});
    const struct
    {
        StdoutTarget target;
        // The system's text for the error that the write meets. The reader-gone case has SIGPIPE
        // ignored, so the write returns EPIPE instead of the signal ending the command.
        const char *szReason;
    } aTargets[] = {{STDOUT_FULL_DEVICE, "No space left on device"},
                    {STDOUT_CLOSED, "Bad file descriptor"},
                    {STDOUT_READER_GONE_SIGPIPE_IGNORED, "Broken pipe"}};
    const std::vector<std::vector<std::string>> aasCommands = {
        {"status"}, {"power-cycle"}, {"power-cycle", "7"}, {"reset"}, {"--help"}};
    for (const auto &target : aTargets)
        for (const auto &asArgs : aasCommands)
        {
            SCOPED_TRACE(asArgs[0] + (asArgs.size() > 1 ? " " + asArgs[1] : "") + ": " +
                         target.szReason);
            RunOptions options;
            options.stdoutTo = target.target;
            RunResult result = Command(asArgs, {}, options);
            // Code 2 is kept apart from the 1 for bad arguments and refused folders. It is
            // expected even where the power cycle or the reset itself could be done.
            EXPECT_EQ(result.nExitCode, 2);
            EXPECT_EQ(result.sErr, std::string("ZorvanSimChassis: cannot write standard output: ") +
                                       target.szReason + "\n");
        }
    // With standard output closed, descriptor 1 is free, and POSIX gives the lowest free number to
    // the next file opened. A lock file opened that way would receive whatever the command prints.
    EXPECT_EQ(ReadFile(sFolder + "/slot-7.lock"), "") << "no output went into a lock file";
}

/* status only reads: it makes no file, not even lock files, whatever the
   folder holds; and a slot without a board is refused the same way
   whether the chassis is kept or not. */
TEST_F(Chassis, StatusCreatesNoFileAndAnEmptySlotIsRefusedAlike)
{
    // Lists the folder as a set of names, since the order of a directory_iterator is not
    // specified. The folder must exist, or the iterator throws.
    auto Entries = [this]
    {
        std::set<std::string> setNames;
        for (const auto &entry : std::filesystem::directory_iterator(sFolder))
            setNames.insert(entry.path().filename().string());
        return setNames;
    };
    // This first status makes the folder itself, which the listing after it relies on, but nothing
    // inside.
    ASSERT_EQ(Command({"status"}).nExitCode, 0);
    EXPECT_EQ(Entries(), std::set<std::string>()) << "a fresh folder stays empty";
    RunClean({"1", "IOBANKBYPASS", "5"});
    // Taken after the change, so that it includes whatever files a change leaves behind. Slot 7
    // has no file among them, and its summary below must not add one.
    std::set<std::string> setAfterChange = Entries();
    RunResult status = Command({"status"});
    EXPECT_EQ(status.nExitCode, 0) << status.sErr;
    RunResult summary = Run({"7", "SUM"});
    EXPECT_EQ(summary.sErr, "");
    EXPECT_EQ(Entries(), setAfterChange) << "status and a summary made no file";

    // The same refusal is expected with a kept chassis and with "none". The check for a board
    // therefore has to come before the answer that there is nothing to power-cycle.
    for (const std::string &sState : {sFolder, std::string("none")})
    {
        RunResult empty = Command({"power-cycle", "5"}, {"ZORVAN_SIM_STATE=" + sState});
        EXPECT_EQ(empty.nExitCode, 1) << sState;
        EXPECT_EQ(empty.sOut, "") << sState;
        EXPECT_EQ(empty.sErr,
                  "ZorvanSimChassis: no board in slot 5 (ZORVAN_SIM_BOARDS sets the chassis)\n")
            << sState;
    }
}

} // namespace
