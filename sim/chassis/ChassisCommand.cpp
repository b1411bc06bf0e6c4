/*
 * ChassisCommand.cpp - ZorvanSimChassis: shows, power-cycles and resets
 * the simulated chassis whose boards keep their state between runs.
 *
 * It links the simulated board's code in statically and reads the chassis
 * settings (ZORVAN_SIM_BOARDS, ZORVAN_SIM_STATE) and the boards' kept
 * state with the library's own functions. Exit code 0 on success, 1 on a bad
 * command line or a state it cannot read or change, 2 when its standard
 * output was lost.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "Escape.h"
#include "Numbers.h"
#include "ChassisState.h"
#include "Settings.h"
#include "SimModel.h"

using namespace zsim;

// The command line is checked in full before the settings or the state folder are touched. main
// then reads the settings, opens the store, prints the warnings from opening it and runs one
// command against both. Reports go to standard output and complaints to standard error, so a
// damaged board does not spoil the table. The commands hand back an exit code, which FinishOutput
// may still turn into a failure once the buffered output is flushed, so it has to come last.
static const char USAGE[] =
    "Usage: ZorvanSimChassis status\n"
    "       ZorvanSimChassis power-cycle [SLOT]\n"
    "       ZorvanSimChassis reset\n"
    "       ZorvanSimChassis --help\n"
    "\n"
    "The simulated chassis keeps each board's FPGA configuration, EEPROM content and\n"
    "I/O bank bypass between runs, in the folder that ZORVAN_SIM_STATE names (none:\n"
    "nothing is kept). Default: $XDG_RUNTIME_DIR/zorvan-sim, else\n"
    "/tmp/zorvan-sim-<uid>; on Windows %LOCALAPPDATA%\\ZorvanSim. ZORVAN_SIM_BOARDS\n"
    "says which model sits in which slot.\n"
    "\n"
    "  status              every board: slot, model, FPGA configuration, EEPROM, bypass\n"
    "  power-cycle [SLOT]  switch one board (SLOT as the program takes it) or the\n"
    "                      whole chassis off and on: the volatile configuration and the\n"
    "                      bypass are lost; the FPGA takes the EEPROM's configuration\n"
    "  reset               factory state: every EEPROM empty, no configuration, bypass 0\n";

static const int EXIT_FAILED = 1;
static const int EXIT_OUTPUT_LOST = 2;

/* One line on standard error, composed as the library's warnings are: a
   long folder name is shortened, never the reason. */
template <typename... Args> static int Complain(const char *szFormat, const Args &...args)
{
    // Each argument must convert to std::string, so a number has to be formatted by the caller.
    // The fixed return value lets callers write "return Complain(...)" or "nExit = Complain(...)".
    WriteWarningLine(WarningLine("ZorvanSimChassis: ", szFormat, {std::string(args)...}));
    return EXIT_FAILED;
}

/* Output that never arrived is no success: a report written to a full
   disk would otherwise be empty with exit code 0. */
static int FinishOutput(int nExit)
{
    // Cleared first, so that an error left by some earlier call is not reported as the reason for
    // a failed flush.
    errno = 0;
    bool bFlushed = fflush(stdout) == 0;
    int nError = errno;
    // The flush can succeed although an earlier write failed and lost its data; the stream's error
    // flag still tells of that.
    if (bFlushed && !ferror(stdout))
        return nExit;
    Complain("cannot write standard output: %t",
             !bFlushed && nError != 0 ? strerror(nError) : "an earlier write failed");
    // A failure found earlier outranks the lost output: 1 stays 1, and 0 becomes 2.
    return nExit == 0 ? EXIT_OUTPUT_LOST : nExit;
}

static int BadCommandLine(const std::string &sMessage)
{
    fprintf(stderr, "ZorvanSimChassis: %s\n\n%s", sMessage.c_str(), USAGE);
    return 1;
}

/* A name from outside (what the user typed, a folder's name) as this
   command shows it: escaped, within its line. */
static std::string Shown(const std::string &sName)
{
    return EscapedText(sName, ESCAPE_LINE | ESCAPE_PART);
}

/* A kept file name as the state file writes it. */
static std::string Kept(const std::string &sFile, const char *szAbsent)
{
    return sFile.empty() ? szAbsent : QuotedName(sFile);
}

static int ShowStatus(const ChassisSettings &chassis, const ChassisStore &store)
{
    if (store.bKept)
        printf("Chassis state kept in %s\n", Shown(store.folder.sPath).c_str());
    else
        printf("Chassis state not kept (ZORVAN_SIM_STATE=none): every run starts at power-on\n");
    printf("%-14s %-7s %-32s %-32s %s\n", "SLOT", "MODEL", "FPGA CONFIGURATION", "EEPROM",
           "BYPASS");
    int nExit = 0;
    for (const auto &entry : chassis.mapChassis)
    {
        BoardState state;
        std::string sProblem;
        if (!ReadBoardState(store, entry.first, entry.second, &state, &sProblem))
            nExit = Complain("%t; chassis folder %s", sProblem, store.folder.sPath);
        printf("%-14s %-7s %-32s %-32s 0x%02x\n", Location(entry.first).c_str(),
               g_aModels[entry.second].szName, Kept(state.sFpga, "none").c_str(),
               Kept(state.sEeprom, "empty").c_str(), state.byBypass);
    }
    return nExit;
}

static int PowerCycle(const ChassisSettings &chassis, ChassisStore &store, int nOnly)
{
    // A negative nOnly means the whole chassis. The slot is checked before the store, so an empty
    // slot is refused even when no state is kept.
    if (nOnly >= 0 && !chassis.mapChassis.count(nOnly))
        return Complain("no board in %t (ZORVAN_SIM_BOARDS sets the chassis)", Location(nOnly));
    if (!store.bKept)
    {
        printf("Nothing to power-cycle: with ZORVAN_SIM_STATE=none every run powers up a fresh "
               "chassis\n");
        return 0;
    }
    for (const auto &entry : chassis.mapChassis)
    {
        if (nOnly >= 0 && entry.first != nOnly)
            continue;
        BoardState state;
        std::string sProblem, sDamage;
        // Two reasons come back separately. sDamage says the old state was unusable, yet the power
        // cycle went on from a default state; sProblem says the new state could not be kept.
        bool bChanged = ChangeBoardState(store, entry.first, entry.second, PowerOn, &state,
                                         &sProblem, &sDamage);
        std::string sBoard = DescribeSlot(entry.first, entry.second);
        if (!sDamage.empty())
            Complain("%t; %t starts as at power-on; chassis folder %s", sDamage, sBoard,
                     store.folder.sPath);
        // The first failure ends the loop: boards earlier in the map stay power-cycled, later ones
        // are untouched.
        if (!bChanged)
            return Complain("cannot power-cycle %t: %t; chassis folder %s", sBoard, sProblem,
                            store.folder.sPath);
        // PowerOn has just copied the EEPROM's name to the FPGA, so sFpga here names what the
        // EEPROM holds.
        printf("Power-cycled %s: %s\n", sBoard.c_str(),
               state.sFpga.empty()
                   ? "no FPGA configuration"
                   : ("FPGA configured from the EEPROM with " + QuotedName(state.sFpga)).c_str());
    }
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc < 2)
        return BadCommandLine("no command given");
    std::string sCommand = argv[1];
    if (sCommand == "--help" || sCommand == "-h")
    {
        fputs(USAGE, stdout);
        return FinishOutput(0);
    }
    int nSlot = -1;
    if (sCommand == "power-cycle" && argc == 3)
    {
        /* The program's own slot forms, read and refused as it does. */
        short nRead = 0;
        NUMBER_RESULT result = ParseSlot(argv[2], &nRead);
        if (result != NUMBER_OK)
            return BadCommandLine("The " + SlotRefusal(argv[2], result) + ".");
        nSlot = nRead;
    }
    else if (sCommand != "status" && sCommand != "power-cycle" && sCommand != "reset")
        return BadCommandLine("unknown command \"" + Shown(sCommand) + "\"");
    else if (argc > 2)
        return BadCommandLine("too many arguments for " + sCommand);

    ChassisSettings chassis;
    ReadChassisSettings(&chassis);
    ChassisStore store;
    std::vector<std::string> vWarnings;
    bool bOpened = OpenChassisStore(
        chassis, &store, "ZorvanSimChassis: ", "cannot use the chassis state", &vWarnings);
    for (const std::string &sWarning : vWarnings)
        WriteWarningLine(sWarning);
    if (!bOpened)
        return EXIT_FAILED;

    int nExit = 0;
    if (sCommand == "status")
        nExit = ShowStatus(chassis, store);
    else if (sCommand == "power-cycle")
        nExit = PowerCycle(chassis, store, nSlot);
    else
    {
        std::string sProblem;
        if (!ForgetAllBoardStates(store, &sProblem))
            nExit = Complain("cannot reset the chassis: %t; chassis folder %s", sProblem,
                             store.folder.sPath);
        else if (store.bKept)
            printf("Chassis in %s back to its factory state\n", Shown(store.folder.sPath).c_str());
        else
            printf("Nothing to reset: with ZORVAN_SIM_STATE=none every run starts with a factory "
                   "chassis\n");
    }
    CloseChassisStore(&store);
    return FinishOutput(nExit);
}
