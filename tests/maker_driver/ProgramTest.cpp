/*
 * ProgramTest.cpp - the built program run against the stand-in for the
 * maker's library. The stand-in's handle is -2 and its statuses are large
 * negative 16-bit values: a run that passes a handle or status without its
 * sign, or reads a 16-bit out-parameter wider than it is, ends with
 * another status, exit code or output than the table's.
 *
 * The stand-in is the program's ZORVAN library through LD_LIBRARY_PATH,
 * or, when ZORVAN_MAKER_STANDIN_DIR is empty, the one the program was
 * linked with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaseTable.h"
#include "ProgramTest.h"

namespace
{

struct MakerCase : NamedRow
{
    std::vector<std::string> asArgs;
    int nExitCode;
    std::string sOut;
    std::string sErr;
};

std::vector<MakerCase> Cases()
{
    /* Exit codes keep the status's low 8 bits: -1003 is 0xFC15, -30000
       is 0x8AD0. */
    return {
        {"Summary",
         {"7", "SUM"},
         0,
         "Board Summary: Stand-in maker's driver, board type 3, handle -2.\n" + ClosingLine(0),
         ""},
        {"LinuxAddress", {"0x60c", "READ_REG", "16"}, 0, ClosingLine(0), ""},
        {"UnalignedReadShowsTheStatus", {"7", "READ_MEM", "6"}, 0x15, ClosingLine(-1003), ""},
        {"VolatileLoad", {"7", "LOAD_VOLATILE", "design.rpd"}, 0, ClosingLine(0), ""},
        {"RefusedLoadShowsTheDriverText",
         {"7", "LOAD_EEPROM", "design.rpd"},
         0xD0,
         "",
         Box("The stand-in driver keeps no EEPROM") + Box("Aborting the program...")},
        {"DmaRead", {"7", "DMA_READ", "64"}, 0, ClosingLine(0), ""},
        {"DmaWrite", {"7", "DMA_WRITE", "4096"}, 0, ClosingLine(0), ""},
        {"BoardTypeReadAsSixteenBits",
         {"7", "IOBANKBYPASS", "5"},
         3,
         "",
         Box("IOBANKBYPASS is not supported by this board (board type 3); it needs board type 1 "
             "or 2.")},
        {"InterruptsFromTheLibrarysThread",
         {"7", "INTERRUPT"},
         0,
         InterruptLines(10) + ClosingLine(0),
         ""},
    };
}

using MakerProgram = RowsOf<::testing::Test, MakerCase>;

TEST_P(MakerProgram, EndsAsTheTableSays)
{
    std::vector<std::string> asEnv;
    if (*ZORVAN_MAKER_STANDIN_DIR != '\0')
        asEnv.push_back(std::string("LD_LIBRARY_PATH=") + ZORVAN_MAKER_STANDIN_DIR);
    const MakerCase &c = GetParam();
    RunResult result = RunProgram(c.asArgs, asEnv);
    EXPECT_EQ(c.nExitCode, result.nExitCode) << result.sErr;
    EXPECT_EQ(c.sOut, result.sOut);
    EXPECT_EQ(c.sErr, result.sErr);
}

INSTANTIATE_TEST_SUITE_P(Table, MakerProgram, ::testing::ValuesIn(Cases()), RowName<MakerCase>);

} // namespace
