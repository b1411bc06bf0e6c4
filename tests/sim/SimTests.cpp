/*
 * SimTests.cpp - unit tests of the simulated board, driven through the 17
 * driver functions in process. Each test starts from a fresh board state
 * with its own environment controls.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CaseTable.h"
#include "SimFixture.h"

namespace
{
using namespace simtest;

// Opens the five boards that are present when no control is set and checks that handles count up
// from 1 in the order of opening, whatever the slot number, and that each board reports its
// model's type code.
TEST_F(Sim, DefaultChassisHandlesAndTypes)
{
    // Slot or address, and the type expected there: 1 is QT410, 2 QT410E, 3 QT720 and 4 QT720E.
    // 0x60c is a bus and device in one number, 6 * 256 + 12, so bus 6 device 12.
    struct
    {
        int nSlot;
        short nType;
    } aBoards[] = {{7, 3}, {1, 1}, {2, 2}, {8, 4}, {0x60c, 1}};
    // Slot 7 is opened first and gets 1, slot 1 gets 2, and so on to 5 for 0x60c. The rows are
    // deliberately not in slot order, so a handle derived from the slot number would fail.
    short nExpectedHandle = 1;
    for (const auto &board : aBoards)
    {
        short nHandle = Open(board.nSlot);
        EXPECT_EQ(nHandle, nExpectedHandle++) << "handles follow the order of opening";
        // Values that no board gives, so a call that leaves either variable unwritten fails the
        // checks below.
        short nType = -99, nStatus = -99;
        ZorvanGetBoardType(nHandle, &nType, &nStatus);
        EXPECT_EQ(nStatus, 0);
        EXPECT_EQ(nType, board.nType) << "slot " << board.nSlot;
    }
    // Five boards are open by now, so a second opening that took a fresh handle would give 6.
    EXPECT_EQ(Open(7), 1) << "the same slot gives the same handle";
}

// Checks that a refused call leaves the caller's outputs as they were and records a text naming
// the offending number, first for openings that find no board, then for handles that were not
// given out.
TEST_F(Sim, EmptySlotsAndBadHandles)
{
    // Small and negative numbers are reported as decimal slots and large ones as hexadecimal
    // addresses: 5 gives "slot 5", 0x60d gives "address 0x60d".
    struct
    {
        int nSlot;
        const char *szText;
    } aEmpty[] = {{5, "No board answers at slot 5"},
                  {0x60d, "No board answers at address 0x60d"},
                  {-1, "No board answers at slot -1"},
                  {INT_MAX, "No board answers at address 0x7fffffff"},
                  {0, "No board answers at slot 0"}};
    for (const auto &empty : aEmpty)
    {
        // The handle starts at a value that no opening here would give and the status at 0, so
        // both a stray write to the handle and a missing write to the status show up.
        short nHandle = 77, nStatus = 0;
        ZorvanInitialize(empty.nSlot, &nHandle, &nStatus);
        EXPECT_EQ(nStatus, ZV_NO_BOARD);
        EXPECT_EQ(nHandle, 77) << "no handle written for an empty slot";
        EXPECT_EQ(ErrorText(ZV_NO_BOARD), empty.szText);
    }
    short nStatus = 0;
    // Slot 7 does hold a board, so the null handle pointer is the sole reason for the refusal.
    ZorvanInitialize(7, nullptr, &nStatus);
    EXPECT_EQ(nStatus, ZV_NULL_POINTER);

    short nHandle = 55;
    ZorvanInitialize(7, &nHandle, nullptr);
    EXPECT_EQ(nHandle, 55) << "a call without a status pointer does nothing";
    // Handles are given in order of opening, so getting 1 here proves that neither of the two
    // calls on slot 7 above used one up.
    EXPECT_EQ(Open(1), 1) << "... not even open the board";

    // Handle 1 alone is valid at this point, which makes 0 and 2 its direct neighbours. 1 << 20
    // does not fit in 16 bits, so its text, which must read 1048576, shows that the handle is kept
    // as a full int.
    for (int nBad : {0, 2, -1, 32767, 1 << 20})
    {
        short nType = 9;
        ZorvanGetBoardType(nBad, &nType, &nStatus);
        EXPECT_EQ(nStatus, ZV_BAD_HANDLE);
        EXPECT_EQ(nType, 9);
        EXPECT_EQ(ErrorText(ZV_BAD_HANDLE), "Invalid board handle " + std::to_string(nBad));
    }

    /* Every function that takes a handle checks it before anything else:
       the other arguments here are all valid for board 1. */
    uint32_t adw[2] = {0x11, 0x22};
    // The buffers start with known contents and the closures below capture them by reference, so a
    // write made in spite of the bad handle is seen after the loops.
    char szText[64] = "untouched";
    short nPercent = 33;
    // Each row binds all arguments but the handle and the status pointer, so one loop can drive
    // functions with different signatures. ZorvanGetBoardType has its own loop above, and
    // ZorvanRead meets an unknown handle in the table of hostile calls.
    const std::pair<const char *, std::function<void(int, short *)>> aCalls[] = {
        {"Load", [](int n, short *pn) { ZorvanLoad(n, 0, "x", 1, pn); }},
        {"LoadStatus", [&](int n, short *pn) { ZorvanLoadStatus(n, &nPercent, pn); }},
        {"ReadRegister", [&](int n, short *pn) { ZorvanReadRegister(n, 0, adw, 4, pn); }},
        {"ReadMemory", [&](int n, short *pn) { ZorvanReadMemory(n, 0, adw, 4, pn); }},
        {"WriteRegister", [&](int n, short *pn) { ZorvanWriteRegister(n, 0, adw, 4, pn); }},
        {"WriteMemory", [&](int n, short *pn) { ZorvanWriteMemory(n, 0, adw, 4, pn); }},
        {"Write", [&](int n, short *pn) { ZorvanWrite(n, 2, 0, adw, 4, 2, pn); }},
        {"DmaTransfer", [&](int n, short *pn) { ZorvanDmaTransfer(n, 0, adw, 4, 2, 0, 0, pn); }},
        {"GetBoardSummary",
         [&](int n, short *pn) { ZorvanGetBoardSummary(n, szText, sizeof szText, pn); }},
        {"SetEvent", [](int n, short *pn) { ZorvanSetEvent(n, 1, 1, CountingCallback, 0, pn); }},
        {"WaitOnEvent", [](int n, short *pn) { ZorvanWaitOnEvent(n, 1, 0, pn); }},
        {"DiscardEvents", [](int n, short *pn) { ZorvanDiscardEvents(n, 1, pn); }},
        {"SetExpansionBoardBypass",
         [](int n, short *pn) { ZorvanSetExpansionBoardBypass(n, 1, pn); }},
    };
    // Both values lie outside the handles in use, one below and one above, so each call has to
    // stop at the handle check.
    for (int nBad : {-1, 32767})
        for (const auto &call : aCalls)
        {
            // Reset before each call: otherwise the ZV_BAD_HANDLE left by the previous call would
            // hide one that reported nothing.
            nStatus = 0;
            call.second(nBad, &nStatus);
            EXPECT_EQ(nStatus, ZV_BAD_HANDLE) << call.first << " " << nBad;
            EXPECT_EQ(ErrorText(ZV_BAD_HANDLE), "Invalid board handle " + std::to_string(nBad))
                << call.first;
        }
    EXPECT_EQ(adw[0], 0x11u) << "no word read into the buffer";
    EXPECT_STREQ(szText, "untouched");
    EXPECT_EQ(nPercent, 33);
    // ZorvanSetEvent was called with enable 1 and a callback, so a handle check made too late
    // would have left the event thread running.
    EXPECT_FALSE(SimEventThreadRunningForTests());
    // Memory reads, writes and a DMA transfer were among the calls. Board memory is mapped on
    // first touch, so 0 bytes shows that none got that far.
    EXPECT_EQ(SimMappedBytesForTests(), 0u);
}

TEST_F(Sim, ChassisControlAndBoardTypeControl)
{
    /* A slot in the program's forms: 010 is octal, 06:0d.0 bus 6 device
       13; a domain or function other than 0 is refused as the program
       refuses it. */
    Controls({{"ZORVAN_SIM_BOARDS", "5=QT720E, 0x10=QT410,7=none,bogus,9=QT999,010=QT410E,"
                                    "06:0d.0=QT720,0001:06:0e.0=QT410,06:0f.1=QT410,32768=QT410"}});
    // The controls are read when the simulator resets, and the warnings are written then. Controls
    // has already done that once before the capture began, so a second reset repeats the warnings
    // where they can be compared.
    testing::internal::CaptureStderr();
    SimResetForTests();
    std::string sWarnings = testing::internal::GetCapturedStderr();
    // The ending shared by the three warnings about a slot or address, kept apart from the two
    // about a wrong SLOT=MODEL form, which end differently.
    const std::string sForms =
        ": expected a slot number from 0 to 32767 (decimal, hexadecimal after 0x or octal after "
        "0) or a bus/device address as lspci shows it (BB:DD.F or 0000:BB:DD.F, function 0)\n";
    const std::string sNotOpenable = "names a domain or function other than 0, which the "
                                     "driver's number has no room for";
    // The whole output is compared, so the order of the warnings counts and the accepted entries,
    // among them the one with a leading space, must cause none.
    EXPECT_EQ(sWarnings,
              "ZORVAN sim: ignoring ZORVAN_SIM_BOARDS entry \"bogus\": expected SLOT=MODEL with "
              "MODEL QT410, QT410E, QT720, QT720E or none\n"
              "ZORVAN sim: ignoring ZORVAN_SIM_BOARDS entry \"9=QT999\": expected SLOT=MODEL with "
              "MODEL QT410, QT410E, QT720, QT720E or none\n"
              "ZORVAN sim: ignoring ZORVAN_SIM_BOARDS entry \"0001:06:0e.0=QT410\": the slot or "
              "address \"0001:06:0e.0\" " +
                  sNotOpenable + sForms +
                  "ZORVAN sim: ignoring ZORVAN_SIM_BOARDS entry \"06:0f.1=QT410\": the slot or "
                  "address \"06:0f.1\" " +
                  sNotOpenable + sForms +
                  "ZORVAN sim: ignoring ZORVAN_SIM_BOARDS entry \"32768=QT410\": the slot or "
                  "address \"32768\" is out of range" +
                  sForms);

    short nType = 0, nStatus = -99, nHandle = 0;
    // The numbers that the accepted forms stand for: 0x10 is 16, octal 010 is 8, and 06:0d.0 is 6
    // * 256 + 13 = 0x60d. Slot 8 reports 4 in the default chassis and 2 here, so an entry takes
    // the place of a default board.
    const std::pair<int, short> aBoards[] = {{5, 4}, {16, 1}, {8, 2}, {0x60d, 3}};
    for (const auto &board : aBoards)
    {
        ZorvanGetBoardType(Open(board.first), &nType, &nStatus);
        EXPECT_EQ(nType, board.second) << "slot " << board.first;
    }
    // Slot 7 was emptied by "none", slot 10 would hold a board if 010 were read as decimal, and
    // 0x60e and 0x60f are the addresses of the two refused bus entries.
    for (int nEmpty : {7, 10, 0x60e, 0x60f})
    {
        ZorvanInitialize(nEmpty, &nHandle, &nStatus);
        EXPECT_EQ(nStatus, ZV_NO_BOARD) << "slot " << nEmpty;
    }

    // Removed before the next Controls call, so that the default chassis, with its QT720 in slot
    // 7, is back when the environment is read again.
    unsetenv("ZORVAN_SIM_BOARDS");
    Controls({{"ZORVAN_SIM_BOARD_TYPE", "65535"}});
    ZorvanGetBoardType(Open(7), &nType, &nStatus);
    // The control takes a 16-bit value and the type is a signed short, so 65535 comes back as
    // 65535 - 65536 = -1.
    EXPECT_EQ(nType, -1);
    char szSummary[512];
    ZorvanGetBoardSummary(1, szSummary, sizeof szSummary, &nStatus);
    // rfind with position 0 can match at the start of the string alone, which makes this a test of
    // the prefix; the rest of the summary is left open.
    EXPECT_EQ(std::string(szSummary).rfind("Simulated QT720 (type -1) in slot 7, ", 0), 0u)
        << "the summary shows the type the board reports: " << szSummary;
    /* Only the reported code changes: the QT720 still has its DMA engine. */
    uint32_t dwWord = 0;
    // The arguments after the handle are the start address, the byte limit and the mode. Mode 1
    // serves direction 1, and 4 bytes let one word through. A board without a DMA engine would
    // answer ZV_NOT_SUPPORTED instead of 0.
    SetDesign(1, 0, 4, 1);
    ZorvanDmaTransfer(1, 1, &dwWord, 4, 1, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
}

/* One hostile call, its status and a piece of the text it must record. */
struct HostileCase
{
    // Printed with a failed check, as the closures themselves cannot be told apart in the output.
    const char *szName;
    // Takes just the status pointer; handle and arguments are fixed inside, so calls to any driver
    // function fit in one table.
    std::function<void(short *)> fnCall;
    short nStatus;
    // Searched for anywhere in the recorded text, so a row can give the telling part, such as
    // "Width 2", without the full sentence.
    const char *szText;
};

/* A control's number is read as the program reads its own: a form that
   the program refuses is a malformed value, ignored with the warning of
   any other, and the board reports its own type. */
TEST_F(Sim, ControlNumbersTakeTheProgramsFormsOnly)
{
    // One value of the control, the type that slot 7 must then report, and whether a warning is
    // due.
    struct TypeCase
    {
        const char *szValue;
        short nType;
        bool bWarned;
    };
    // Accepted forms all mean 1, while a refused one leaves the QT720's own type 3, so the two
    // outcomes cannot be confused. A plus sign is accepted before a decimal number but not before
    // 0x, and 65536 is the first value past 16 bits.
    for (const TypeCase &c : std::vector<TypeCase>{{" 1 ", 1, false},
                                                   {"+1", 1, false},
                                                   {"0x1", 1, false},
                                                   {"0001", 1, false},
                                                   {"+0x1", 3, true},
                                                   {"-0x1", 3, true},
                                                   {"0x", 3, true},
                                                   {"65536", 3, true}})
    {
        // The capture has to start before Controls, because the warning is written while the
        // control is being read.
        testing::internal::CaptureStderr();
        Controls({{"ZORVAN_SIM_BOARD_TYPE", c.szValue}});
        std::string sWarnings = testing::internal::GetCapturedStderr();
        short nType = -99, nStatus = -99;
        ZorvanGetBoardType(Open(7), &nType, &nStatus);
        EXPECT_EQ(nType, c.nType) << c.szValue;
        std::string sWarning = std::string("ZORVAN sim: ignoring ZORVAN_SIM_BOARD_TYPE=\"") +
                               c.szValue + "\": not a 16-bit value\n";
        // An accepted value must leave stderr empty; merely lacking the warning is not enough.
        EXPECT_EQ(sWarnings, c.bWarned ? sWarning : "") << c.szValue;
    }
}

// Runs a table of invalid calls against two boards and checks for each one the status, the
// recorded text and the length of that text. The rows run in order on the same boards, so a row
// that depends on earlier state must take care which handle it uses.
TEST_F(Sim, HostileArgumentsGetAStatusAndAText)
{
    // The order matters: the table below uses the literal handles 1 and 2, and the spaces and
    // features differ between the two models.
    Open(7); /* handle 1: QT720, 1 GiB */
    Open(1); /* handle 2: QT410, 64 MiB */
    // Eight words are far fewer than some rows ask for, up to 0x7FFFFFFF. Those rows rely on being
    // refused before the first word is copied.
    uint32_t adw[8] = {};
    char szText[16];
    /* A served transfer from the board (mode 2, direction 0) at dwStart. */
    auto DmaFrom = [&](uint32_t dwStart, int nCount, short *pn)
    {
        // Programs the start address just before the transfer, since the call itself has no
        // argument for it. The limit of 8 bytes covers two words, the largest count used with this
        // helper.
        SetDesign(1, dwStart, 8, 2);
        ZorvanDmaTransfer(1, 0, adw, 4, nCount, 0, 0, pn);
    };
    // The ends of the ranges are worked out in bytes. 5 words at 0xff0 end at 0xff0 + 20 = 0x1004,
    // 4 bytes past the 0x1000 of registers. 64 << 20 is 0x4000000, the first byte after the
    // QT410's memory. 2 words from 0x3ffffffc end at 0x40000004, 4 bytes past 1 GiB. Two words at
    // 0x7ffffffc would end at 0x80000004, more than a 32-bit int can hold.
    const HostileCase aCases[] = {
        {"register offset past the space",
         [&](short *pn) { ZorvanReadRegister(1, 0x2000, adw, 4, pn); }, ZV_BAD_OFFSET,
         "Offset 0x2000 is outside the register space of QT720 in slot 7 (0x1000 bytes)"},
        {"register offset at the end",
         [&](short *pn) { ZorvanWriteRegister(1, 0x1000, adw, 4, pn); }, ZV_BAD_OFFSET,
         "Offset 0x1000"},
        {"unaligned register", [&](short *pn) { ZorvanReadRegister(1, 0x3F5, adw, 4, pn); },
         ZV_UNALIGNED, "Unaligned access of width 4 to register offset 0x3f5"},
        {"negative offset", [&](short *pn) { ZorvanReadMemory(1, -4, adw, 4, pn); }, ZV_BAD_OFFSET,
         "Offset -4"},
        {"memory past 64 MiB", [&](short *pn) { ZorvanWriteMemory(2, 64 << 20, adw, 4, pn); },
         ZV_BAD_OFFSET, "memory space of QT410 in slot 1 (0x4000000 bytes)"},
        {"size 2", [&](short *pn) { ZorvanReadRegister(1, 0, adw, 2, pn); }, ZV_BAD_WIDTH,
         "Width 2"},
        {"size 8", [&](short *pn) { ZorvanWriteMemory(1, 0, adw, 8, pn); }, ZV_BAD_WIDTH,
         "Width 8"},
        {"null word", [&](short *pn) { ZorvanReadRegister(1, 0, nullptr, 4, pn); }, ZV_NULL_POINTER,
         "pdwData"},
        {"null in-word", [&](short *pn) { ZorvanWriteMemory(1, 0, nullptr, 4, pn); },
         ZV_NULL_POINTER, "pdwData"},
        {"space 0", [&](short *pn) { ZorvanRead(1, 0, 0, adw, 4, 1, pn); }, ZV_BAD_SPACE,
         "address space 0"},
        {"space 3", [&](short *pn) { ZorvanWrite(1, 3, 0, adw, 4, 1, pn); }, ZV_BAD_SPACE,
         "address space 3"},
        {"width 1", [&](short *pn) { ZorvanWrite(1, 1, 0, adw, 1, 1, pn); }, ZV_BAD_WIDTH,
         "Width 1"},
        {"negative count", [&](short *pn) { ZorvanRead(1, 2, 0, adw, 4, -1, pn); }, ZV_BAD_COUNT,
         "-1"},
        {"null block with words", [&](short *pn) { ZorvanRead(1, 2, 0, nullptr, 4, 2, pn); },
         ZV_NULL_POINTER, "padwData"},
        {"block past the registers", [&](short *pn) { ZorvanWrite(1, 1, 0xFF0, adw, 4, 5, pn); },
         ZV_BAD_OFFSET, "5 words at offset 0xff0"},
        {"huge count past memory", [&](short *pn) { ZorvanRead(1, 2, 0, adw, 4, 0x7FFFFFFF, pn); },
         ZV_BAD_OFFSET, "2147483647 words"},
        /* Offset plus count would pass INT_MAX in 32-bit arithmetic. */
        {"block read near INT_MAX", [&](short *pn) { ZorvanRead(1, 2, 0x7FFFFFFC, adw, 4, 2, pn); },
         ZV_BAD_OFFSET, "Offset 0x7ffffffc is outside the memory space"},
        {"block write near INT_MAX",
         [&](short *pn) { ZorvanWrite(1, 1, 0x7FFFFFFC, adw, 4, 0x7FFFFFFF, pn); }, ZV_BAD_OFFSET,
         "Offset 0x7ffffffc is outside the register space"},
        {"block count from the last memory word",
         [&](short *pn) { ZorvanWrite(1, 2, 0x3FFFFFFC, adw, 4, 0x7FFFFFFF, pn); }, ZV_BAD_OFFSET,
         "2147483647 words at offset 0x3ffffffc"},
        {"negative block offset", [&](short *pn) { ZorvanRead(1, 2, -4, adw, 4, 1, pn); },
         ZV_BAD_OFFSET, "Offset -4 is outside the memory space"},
        {"INT_MIN block offset", [&](short *pn) { ZorvanWrite(1, 1, INT_MIN, adw, 4, 1, pn); },
         ZV_BAD_OFFSET, "Offset -2147483648"},
        {"unaligned block offset", [&](short *pn) { ZorvanWrite(1, 1, 0x3F6, adw, 4, 1, pn); },
         ZV_UNALIGNED, "register offset 0x3f6"},
        {"unaligned memory block", [&](short *pn) { ZorvanRead(2, 2, 0x101, adw, 4, 2, pn); },
         ZV_UNALIGNED, "memory offset 0x101"},
        {"block width 0", [&](short *pn) { ZorvanRead(1, 2, 0, adw, 0, 1, pn); }, ZV_BAD_WIDTH,
         "Width 0"},
        {"block width -4", [&](short *pn) { ZorvanWrite(1, 2, 0, adw, -4, 1, pn); }, ZV_BAD_WIDTH,
         "Width -4"},
        {"size 0", [&](short *pn) { ZorvanWriteRegister(1, 0, adw, 0, pn); }, ZV_BAD_WIDTH,
         "Width 0"},
        {"size -4", [&](short *pn) { ZorvanReadMemory(1, 0, adw, -4, pn); }, ZV_BAD_WIDTH,
         "Width -4"},
        {"DMA width 0", [&](short *pn) { ZorvanDmaTransfer(1, 1, adw, 0, 1, 0, 0, pn); },
         ZV_BAD_WIDTH, "Width 0"},
        {"DMA width -4", [&](short *pn) { ZorvanDmaTransfer(1, 0, adw, -4, 1, 0, 0, pn); },
         ZV_BAD_WIDTH, "Width -4"},
        {"DMA on a QT410", [&](short *pn) { ZorvanDmaTransfer(2, 1, adw, 4, 1, 0, 0, pn); },
         ZV_NOT_SUPPORTED, "QT410 in slot 1 has no DMA"},
        {"DMA direction 2", [&](short *pn) { ZorvanDmaTransfer(1, 2, adw, 4, 1, 0, 0, pn); },
         ZV_BAD_DIRECTION, "direction 2"},
        {"DMA width 2", [&](short *pn) { ZorvanDmaTransfer(1, 0, adw, 2, 1, 0, 0, pn); },
         ZV_BAD_WIDTH, "Width 2"},
        {"DMA negative count", [&](short *pn) { ZorvanDmaTransfer(1, 0, adw, 4, -7, 0, 0, pn); },
         ZV_BAD_COUNT, "-7"},
        {"DMA null buffer", [&](short *pn) { ZorvanDmaTransfer(1, 0, nullptr, 4, 1, 0, 0, pn); },
         ZV_NULL_POINTER, "padwData"},
        /* The start address comes from register 0x3F0, not from the call. */
        {"DMA start past memory", [&](short *pn) { DmaFrom(0x40000000, 1, pn); }, ZV_BAD_OFFSET,
         "1 words from address 0x40000000 is outside the memory space of QT720"},
        {"DMA start at the top word", [&](short *pn) { DmaFrom(0xFFFFFFFC, 1, pn); }, ZV_BAD_OFFSET,
         "from address 0xfffffffc"},
        {"DMA crossing the end of memory", [&](short *pn) { DmaFrom(0x3FFFFFFC, 2, pn); },
         ZV_BAD_OFFSET, "2 words from address 0x3ffffffc"},
        {"DMA unaligned start", [&](short *pn) { DmaFrom(0x102, 2, pn); }, ZV_UNALIGNED,
         "DMA start address 0x102 in register 0x3f0"},
        {"event 2", [&](short *pn) { ZorvanSetEvent(1, 2, 1, CountingCallback, 0, pn); },
         ZV_BAD_EVENT, "event 2"},
        {"enable 2", [&](short *pn) { ZorvanSetEvent(1, 1, 2, nullptr, 0, pn); }, ZV_BAD_ARGUMENT,
         "enable value 2"},
        {"wait event 0", [&](short *pn) { ZorvanWaitOnEvent(1, 0, 10, pn); }, ZV_BAD_EVENT,
         "event 0"},
        {"negative time-out", [&](short *pn) { ZorvanWaitOnEvent(1, 1, -1, pn); }, ZV_BAD_ARGUMENT,
         "-1 ms"},
        {"discard event 9", [&](short *pn) { ZorvanDiscardEvents(1, 9, pn); }, ZV_BAD_EVENT,
         "event 9"},
        {"load target 2", [&](short *pn) { ZorvanLoad(1, 2, "x", 1, pn); }, ZV_BAD_TARGET,
         "target 2"},
        {"load mode 0", [&](short *pn) { ZorvanLoad(1, 0, "x", 0, pn); }, ZV_BAD_ARGUMENT,
         "mode 0"},
        {"load null name", [&](short *pn) { ZorvanLoad(1, 0, nullptr, 1, pn); }, ZV_NULL_POINTER,
         "file name"},
        {"load missing file", [&](short *pn) { ZorvanLoad(1, 1, "no-such-dir/x.svf", 1, pn); },
         ZV_FILE_ERROR,
         "Cannot open configuration file: No such file or directory: \"no-such-dir/x.svf\""},
        {"load a name with control bytes",
         [&](short *pn) { ZorvanLoad(1, 0, "no-such-dir/e\x1b]0;pwned\x07.svf", 1, pn); },
         ZV_FILE_ERROR,
         "Cannot open configuration file: No such file or directory: "
         "\"no-such-dir/e\\x1B]0;pwned\\x07.svf\""},
        {"load empty name", [&](short *pn) { ZorvanLoad(1, 0, "", 1, pn); }, ZV_FILE_ERROR,
         "Cannot open configuration file: No such file or directory: \"\""},
        {"load a directory", [&](short *pn) { ZorvanLoad(1, 0, ".", 1, pn); }, ZV_FILE_ERROR,
         "Configuration file is not a regular file but a directory: \".\""},
        {"load status before a load",
         [&](short *pn)
         {
             // The loads in the rows above all go to handle 1, so board 2 has had none and the
             // query must answer ZV_NO_LOAD. The local needs no value, as nothing reads it.
             short nPercent;
             ZorvanLoadStatus(2, &nPercent, pn);
         },
         ZV_NO_LOAD, "QT410 in slot 1"},
        {"load status null", [&](short *pn) { ZorvanLoadStatus(1, nullptr, pn); }, ZV_NULL_POINTER,
         "pnPercent"},
        {"board type null", [&](short *pn) { ZorvanGetBoardType(1, nullptr, pn); }, ZV_NULL_POINTER,
         "pnBoardType"},
        {"summary size 0", [&](short *pn) { ZorvanGetBoardSummary(1, szText, 0, pn); }, ZV_BAD_SIZE,
         "size 0"},
        {"summary null", [&](short *pn) { ZorvanGetBoardSummary(1, nullptr, 512, pn); },
         ZV_NULL_POINTER, "szSummary"},
        {"summary size -1", [&](short *pn) { ZorvanGetBoardSummary(1, szText, -1, pn); },
         ZV_BAD_SIZE, "size -1"},
        {"bypass on a QT720", [&](short *pn) { ZorvanSetExpansionBoardBypass(1, 3, pn); },
         ZV_NOT_SUPPORTED, "QT720 in slot 7 has no I/O bank bypass"},
        {"bypass 256", [&](short *pn) { ZorvanSetExpansionBoardBypass(2, 256, pn); },
         ZV_BAD_ARGUMENT, "256"},
        {"bypass -1", [&](short *pn) { ZorvanSetExpansionBoardBypass(2, -1, pn); }, ZV_BAD_ARGUMENT,
         "-1"},
        {"unknown handle", [&](short *pn) { ZorvanRead(3, 2, 0, adw, 4, 1, pn); }, ZV_BAD_HANDLE,
         "Invalid board handle 3"},
    };
    for (const HostileCase &c : aCases)
    {
        // No row expects 12345, so a call that does not write its status is caught.
        short nStatus = 12345;
        c.fnCall(&nStatus);
        EXPECT_EQ(nStatus, c.nStatus) << c.szName;
        // The text has to be fetched before the next row runs, because a later failure with the
        // same status replaces it.
        std::string sText = ErrorText(c.nStatus);
        size_t nAt = sText.find(c.szText);
        // The full text goes into the failure message, since a missing piece alone would not tell
        // what was recorded instead.
        EXPECT_NE(nAt, std::string::npos) << c.szName << ": " << sText;
        EXPECT_LE(sText.size(), 127u) << "the program's 128-byte buffer holds it: " << sText;
    }
    // Mapping happens on the first access to a board's memory, so this shows that arguments and
    // ranges are checked before that step.
    EXPECT_EQ(SimMappedBytesForTests(), 0u) << "no failed call maps board memory";

    /* A null status pointer: nothing happens and nothing crashes. */
    ZorvanWriteRegister(1, 0x3F4, adw, 4, nullptr);
    // The buffer is null as well, so going on without a status pointer would soon reach a null
    // buffer.
    ZorvanDmaTransfer(1, 0, nullptr, 4, 1, 0, 0, nullptr);
    ZorvanGetErrorString(-1, szText, sizeof szText, nullptr);
}

// A count of 0 is valid. It needs no buffer, but handle, space and offset still have to be in
// order.
TEST_F(Sim, ZeroCountsMoveNothing)
{
    short nHandle = Open(7), nStatus = -99;
    // The same null buffer with a count of 2 is refused with ZV_NULL_POINTER in the table of
    // hostile calls; it is the count that makes the pointer matter.
    ZorvanWrite(nHandle, 2, 0, nullptr, 4, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    // 0x1000 is one past the last register byte. 0 words from there end at 0x1000, just within the
    // space, whereas a single word would end at 0x1004.
    ZorvanRead(nHandle, 1, 0x1000, nullptr, 4, 0, &nStatus);
    EXPECT_EQ(nStatus, 0) << "an empty access at the end of a space is in range";
    // Mode 2 serves direction 0, so the transfer below is a served one of length 0 and not one
    // that the mode turns away.
    SetDesign(nHandle, 0, 0, 2);
    ZorvanDmaTransfer(nHandle, 0, nullptr, 4, 0, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    // Both a block write and a DMA transfer addressed board memory, yet moving no words must not
    // cause the mapping.
    EXPECT_EQ(SimMappedBytesForTests(), 0u);
}

TEST_F(Sim, RegistersAndMemoryKeepTheirWords)
{
    short nHandle = Open(7), nStatus = -99;
    uint32_t dwData = 0xDEADBEEF, dwRead = 0;
    // 0xFFC is the last register word, 0x1000 - 4, so the upper end of the space is tested along
    // with the storage.
    ZorvanReadRegister(nHandle, 0xFFC, &dwRead, 4, &nStatus);
    EXPECT_EQ(dwRead, 0u) << "registers start at 0";
    ZorvanWriteRegister(nHandle, 0xFFC, &dwData, 4, &nStatus);
    ZorvanReadRegister(nHandle, 0xFFC, &dwRead, 4, &nStatus);
    EXPECT_EQ(dwRead, 0xDEADBEEF);
    // Likewise the last word of 1 GiB: 0x40000000 - 4 = 0x3FFFFFFC.
    EXPECT_EQ(ReadMem(nHandle, 0x3FFFFFFC), 0u) << "memory starts at 0";
    ZorvanWriteMemory(nHandle, 0x3FFFFFFC, &dwData, 4, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(ReadMem(nHandle, 0x3FFFFFFC), 0xDEADBEEF);
    // Slot 8 holds a QT720E, on which this address also lies within memory; the QT410 with its 64
    // MiB would refuse it.
    EXPECT_EQ(ReadMem(Open(8), 0x3FFFFFFC), 0u) << "each board has its own memory";
}

// Block access to memory depends on the mode register, while single-word access and block access
// to the registers do not. The test uses ReadMem to look at memory independently of the mode.
TEST_F(Sim, ProgrammedBlockAccessIsServedOnlyInMode4)
{
    short nHandle = Open(7), nStatus = -99;
    const uint32_t adwOut[4] = {1, 2, 3, 4};
    uint32_t adwIn[4] = {};
    // The modes on both sides of 4, including 1 and 2, which serve DMA but not programmed blocks.
    for (uint32_t dwMode : {0u, 1u, 2u, 3u, 5u})
    {
        SetDesign(nHandle, 0, 16, dwMode);
        // The driver reports success even though nobody takes the words, so a caller cannot tell
        // from the status that nothing was stored.
        ZorvanWrite(nHandle, 2, 0x100, adwOut, 4, 4, &nStatus);
        EXPECT_EQ(nStatus, 0);
        ZorvanRead(nHandle, 2, 0x100, adwIn, 4, 4, &nStatus);
        EXPECT_EQ(nStatus, 0);
        // An unserved read still fills the whole buffer, with all-ones, so whatever the buffer
        // held before is lost.
        for (uint32_t dw : adwIn)
            EXPECT_EQ(dw, 0xFFFFFFFFu) << "mode " << dwMode;
        EXPECT_EQ(ReadMem(nHandle, 0x100), 0u) << "mode " << dwMode << " stored nothing";
    }
    // The byte limit is 0 here and all four words still move, so the limit that cuts DMA transfers
    // does not apply to programmed access.
    SetDesign(nHandle, 0, 0, 4);
    ZorvanWrite(nHandle, 2, 0x100, adwOut, 4, 4, &nStatus);
    ZorvanRead(nHandle, 2, 0x100, adwIn, 4, 4, &nStatus);
    EXPECT_EQ(std::vector<uint32_t>(adwIn, adwIn + 4), std::vector<uint32_t>(adwOut, adwOut + 4));
    // 0x10C is 0x100 + 3 * 4, the place of the fourth word.
    EXPECT_EQ(ReadMem(nHandle, 0x10C), 4u);

    /* Space 1 is always served. */
    SetDesign(nHandle, 0, 0, 0);
    // Registers 0x200 to 0x20F are clear of the design registers from 0x3F0 on, so the block does
    // not change the mode while it is being tested.
    ZorvanWrite(nHandle, 1, 0x200, adwOut, 4, 4, &nStatus);
    ZorvanRead(nHandle, 1, 0x200, adwIn, 4, 4, &nStatus);
    EXPECT_EQ(adwIn[3], 4u);
}

// Mode 1 serves transfers to the board (direction 1) and mode 2 transfers from it (direction 0).
// The test first shows what an unserved direction does, then a round trip, then the byte limit and
// the range check.
TEST_F(Sim, DmaRoundTripModesAndByteCountLimit)
{
    short nHandle = Open(8), nStatus = -99;
    // 4096 words are 16384 = 0x4000 bytes, so the round trip covers 0x1000 to 0x4FFF.
    const size_t nWords = 4096;
    // The input starts as 7s, which neither all-ones nor most of the count pattern can be mistaken
    // for.
    std::vector<uint32_t> vOut(nWords), vIn(nWords, 7);
    for (size_t n = 0; n < nWords; n++)
        vOut[n] = (uint32_t)n;

    /* Directions not served by the mode: status 0, no data, all-ones. */
    SetDesign(nHandle, 0x1000, nWords * 4, 2);
    ZorvanDmaTransfer(nHandle, 1, vOut.data(), 4, (int)nWords, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    // The second word is checked because the first one of the pattern is 0 and would look the same
    // whether stored or not.
    EXPECT_EQ(ReadMem(nHandle, 0x1004), 0u);
    SetDesign(nHandle, 0x1000, nWords * 4, 1);
    ZorvanDmaTransfer(nHandle, 0, vIn.data(), 4, (int)nWords, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(vIn[0], 0xFFFFFFFFu);
    EXPECT_EQ(vIn[nWords - 1], 0xFFFFFFFFu);

    /* Served: to the board at the start address, and back. */
    ZorvanDmaTransfer(nHandle, 1, vOut.data(), 4, (int)nWords, 123, 456, &nStatus);
    EXPECT_EQ(nStatus, 0);
    // Word n of the pattern is n and sits at start + 4 * n, so 0x1190 must hold 100.
    EXPECT_EQ(ReadMem(nHandle, 0x1000 + 4 * 100), 100u);
    SetDesign(nHandle, 0x1000, nWords * 4, 2);
    ZorvanDmaTransfer(nHandle, 0, vIn.data(), 4, (int)nWords, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(vIn, vOut);

    /* 0x3F8 limits the transfer to floor(bytes / 4) words. */
    SetDesign(nHandle, 0x1000, 10, 2);
    // 10 bytes hold 10 / 4 = 2 whole words. The first two come from the board as 0 and 1, and the
    // remaining two of the four requested are filled with all-ones.
    ZorvanDmaTransfer(nHandle, 0, vIn.data(), 4, 4, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ((std::vector<uint32_t>(vIn.begin(), vIn.begin() + 4)),
              (std::vector<uint32_t>{0, 1, 0xFFFFFFFF, 0xFFFFFFFF}));
    // 8 bytes allow two of the three words: 10 goes to 0x8000 and 11 to 0x8004. 0x8008 keeps its
    // 0, which is meaningful because this area lies beyond the round trip above.
    SetDesign(nHandle, 0x8000, 8, 1);
    ZorvanDmaTransfer(nHandle, 1, vOut.data() + 10, 4, 3, 0, 0, &nStatus);
    EXPECT_EQ(ReadMem(nHandle, 0x8004), 11u);
    EXPECT_EQ(ReadMem(nHandle, 0x8008), 0u);

    /* The range is that of the start address and the full count. */
    SetDesign(nHandle, 0x40000000 - 8, 0, 1);
    ZorvanDmaTransfer(nHandle, 1, vOut.data(), 4, 3, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, ZV_BAD_OFFSET);
    EXPECT_NE(ErrorText(ZV_BAD_OFFSET).find("QT720E in slot 8"), std::string::npos);
    // Start address 2 is not a multiple of 4. The range itself is fine, so the alignment alone
    // decides the status.
    SetDesign(nHandle, 2, 8, 1);
    ZorvanDmaTransfer(nHandle, 1, vOut.data(), 4, 1, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, ZV_UNALIGNED);
}

// The control names a word by its index from 0 within each transfer, and the word is inverted on
// its way, so the source keeps its value in either direction.
TEST_F(Sim, CorruptWordControlInvertsOneWordEachWay)
{
    Controls({{"ZORVAN_SIM_CORRUPT_WORD", "5"}});
    short nHandle = Open(7), nStatus = -99;
    std::vector<uint32_t> vOut(16), vIn(16);
    for (size_t n = 0; n < vOut.size(); n++)
        vOut[n] = (uint32_t)n;
    SetDesign(nHandle, 0, 64, 1);
    ZorvanDmaTransfer(nHandle, 1, vOut.data(), 4, 16, 0, 0, &nStatus);
    // ~5 is 0xFFFFFFFA. The neighbour, word 6, is checked next to show that just the one word
    // changes.
    EXPECT_EQ(ReadMem(nHandle, 5 * 4), ~5u) << "direction 1 corrupts board memory";
    EXPECT_EQ(ReadMem(nHandle, 6 * 4), 6u);
    EXPECT_EQ(vOut[5], 5u) << "the host buffer is left alone";

    SetDesign(nHandle, 0, 64, 2);
    ZorvanDmaTransfer(nHandle, 0, vIn.data(), 4, 16, 0, 0, &nStatus);
    // A correct 5 here does not mean an intact transfer: board memory holds ~5, and the second
    // inversion gives 5 back.
    EXPECT_EQ(vIn[5], 5u) << "inverted on the board, inverted again on the way back";
    EXPECT_EQ(vIn[4], 4u);

    /* A transfer of no more than 5 words is left whole. */
    SetDesign(nHandle, 0x100, 64, 2);
    ZorvanDmaTransfer(nHandle, 0, vIn.data(), 4, 5, 0, 0, &nStatus);
    EXPECT_EQ(vIn[4], 0u);
    EXPECT_EQ(vIn[5], 5u) << "word 5 untouched by a 5-word transfer";
}

/* The modelled link: a served transfer of B bytes ends no sooner than
   cost + B / rate after its start, B being what moved. How close to that
   it ends is the benchmark's to judge (bench/), never a test's. */
TEST_F(Sim, ModelledLinkHoldsServedTransfersToItsTime)
{
    using Clock = std::chrono::steady_clock;
    // 1 MB/s is one byte per microsecond, so a time can be read off directly: 40000 bytes take
    // 40000 us, and with the fixed cost of 20000 us the transfer lasts at least 60000 us.
    Controls({{"ZORVAN_SIM_DMA_RATE", "1"}, {"ZORVAN_SIM_DMA_COST_US", "20000"}});
    short nHandle = Open(7), nStatus = -99;
    std::vector<uint32_t> vData(10000);
    const struct
    {
        // Direction and mode have to match, 1 with 1 or 0 with 2; otherwise the transfer is
        // unserved and takes no time on the link.
        int nDirection;
        uint32_t dwMode;
        uint32_t dwBytes; /* 0x3F8: the transfer moves no more */
        std::chrono::microseconds atLeast;
    } aTransfers[] = {{1, 1, 40000, std::chrono::microseconds(60000)},
                      {0, 2, 40000, std::chrono::microseconds(60000)},
                      {0, 2, 8000, std::chrono::microseconds(28000)}};
    // Each call asks for all 10000 words, or 40000 bytes. In the third row the limit cuts this to
    // 8000 bytes, and the bound falls to 20000 + 8000 = 28000 us, so the time follows what moved
    // and not what was asked for.
    for (const auto &transfer : aTransfers)
    {
        SetDesign(nHandle, 0, transfer.dwBytes, transfer.dwMode);
        // Read after the registers are programmed, so that the span holds the transfer alone and
        // cannot reach the bound with time spent elsewhere.
        Clock::time_point tStart = Clock::now();
        ZorvanDmaTransfer(nHandle, transfer.nDirection, vData.data(), 4, (int)vData.size(), 0, 0,
                          &nStatus);
        EXPECT_EQ(nStatus, 0);
        EXPECT_GE(Clock::now() - tStart, transfer.atLeast)
            << "direction " << transfer.nDirection << ", " << transfer.dwBytes << " bytes";
    }

    /* A value outside its range leaves the link as if unset, with a
       warning. */
    setenv("ZORVAN_SIM_DMA_RATE", "0", 1);
    // The variable is set directly and the capture starts before the reset, because the reset
    // reads the control and writes the warning.
    testing::internal::CaptureStderr();
    SimResetForTests();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZORVAN sim: ignoring ZORVAN_SIM_DMA_RATE=\"0\": not a rate in MB/s from 1 to "
              "1000000\n");
}

/* An unserved or refused transfer takes no time on the link, and a served
   one holds up no other call while it waits: a transfer of a whole
   second's cost is still running when another thread's register read has
   long returned. */
TEST_F(Sim, ModelledLinkWaitsOnlyForServedTransfersAndWithoutTheLock)
{
    using Clock = std::chrono::steady_clock;
    // The calls that must not wait get half of the modelled second, a wide margin for a slow host
    // that still tells them from a call held up by the link.
    const std::chrono::milliseconds SECOND(1000), FAR_BELOW_A_SECOND(500);
    // No rate is set: the fixed cost alone makes a served transfer last a second, however few
    // bytes it moves.
    Controls({{"ZORVAN_SIM_DMA_COST_US", "1000000"}});
    short nHandle = Open(7), nStatus = -99;
    uint32_t adw[4] = {};

    // Mode 0 serves neither direction, so the first transfer is accepted but unserved; the second
    // is refused for its direction 2. One time limit covers both.
    SetDesign(nHandle, 0, 16, 0);
    Clock::time_point tStart = Clock::now();
    ZorvanDmaTransfer(nHandle, 1, adw, 4, 4, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, 0);
    ZorvanDmaTransfer(nHandle, 2, adw, 4, 4, 0, 0, &nStatus);
    EXPECT_EQ(nStatus, ZV_BAD_DIRECTION);
    EXPECT_LT(Clock::now() - tStart, FAR_BELOW_A_SECOND) << "unserved and refused transfers";

    SetDesign(nHandle, 0, 16, 1);
    // Atomic because the transfer's thread sets it while the main thread may be reading it.
    std::atomic<bool> bDone(false);
    // The thread has a status of its own. The main thread passes nStatus to the register read in
    // the meantime, and sharing it would be a data race.
    short nTransferStatus = -99;
    // Taken before the thread exists, so the full second can be demanded at the end however late
    // the thread starts.
    Clock::time_point tBefore = Clock::now();
    std::thread thrTransfer(
        [&]
        {
            ZorvanDmaTransfer(nHandle, 1, adw, 4, 4, 0, 0, &nTransferStatus);
            bDone = true;
        });
    // Gives the thread time to enter the transfer, so that the register read below happens during
    // the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint32_t dwMode = 99;
    tStart = Clock::now();
    ZorvanReadRegister(nHandle, 0x3F4, &dwMode, 4, &nStatus);
    EXPECT_LT(Clock::now() - tStart, FAR_BELOW_A_SECOND);
    // Checked after the read has returned, which shows that the read overlapped the transfer and
    // did not simply follow it.
    EXPECT_FALSE(bDone) << "the transfer ended before its second was up";
    EXPECT_EQ(dwMode, 1u);
    // The join comes before nTransferStatus is read; without it the value might not be written
    // yet, and bDone and adw could go out of scope while still in use.
    thrTransfer.join();
    EXPECT_EQ(nTransferStatus, 0);
    EXPECT_GE(Clock::now() - tBefore, SECOND);
}

// Opening a board, querying it, writing registers and asking for unserved transfers must all leave
// the large memory unmapped, so that a host does not pay 1 GiB for a board that is merely looked
// at.
TEST_F(Sim, MemoryIsMappedOnlyWhenTouched)
{
    short nHandle = Open(7), nStatus = -99, nType;
    char szSummary[512];
    ZorvanGetBoardSummary(nHandle, szSummary, sizeof szSummary, &nStatus);
    ZorvanGetBoardType(nHandle, &nType, &nStatus);
    // Mode 1 serves neither a programmed read nor a DMA transfer from the board. The two calls
    // below fill the buffer with all-ones and have no need of the memory.
    WriteReg(nHandle, 0x3F4, 1);
    uint32_t adw[4];
    ZorvanRead(nHandle, 2, 0, adw, 4, 4, &nStatus);           /* unserved: mode 1 */
    ZorvanDmaTransfer(nHandle, 0, adw, 4, 4, 0, 0, &nStatus); /* unserved */
    EXPECT_EQ(SimMappedBytesForTests(), 0u);
    ReadMem(nHandle, 0);
    // One word is enough to map the whole memory of that board, 1 GiB, not just the part that was
    // touched.
    EXPECT_EQ(SimMappedBytesForTests(), 1ULL << 30);
    ReadMem(Open(1), 0);
    // The mappings add up over the boards: the QT410 brings its 64 MiB while the QT720's memory
    // stays mapped.
    EXPECT_EQ(SimMappedBytesForTests(), (1ULL << 30) + (64ULL << 20));
}

/* Runs in a child process whose address space is too small for 1 GiB. */
[[noreturn]] void ReadMemoryUnderAddressLimit()
{
    short nHandle = 0, nStatus = 0, nTextStatus = 0;
    uint32_t dwData = 0;
    /* The board is opened first: a sanitizer's allocator may need fresh
       address space for the board's state. */
    ZorvanInitialize(7, &nHandle, &nStatus);
    // Both the soft and the hard limit are 256 MiB, a quarter of what the QT720 needs, so the
    // mapping made by the first memory read has to fail.
    struct rlimit limit = {256ULL << 20, 256ULL << 20};
    setrlimit(RLIMIT_AS, &limit);
    ZorvanReadMemory(nHandle, 0, &dwData, 4, &nStatus);
    char szText[128];
    ZorvanGetErrorString(nStatus, szText, sizeof szText, &nTextStatus);
    // The parent matches its pattern against what the child writes to stderr, so the recorded text
    // must be printed before the exit.
    fprintf(stderr, "%s\n", szText);
    // The exit code carries the verdict to the parent. _exit leaves without atexit handlers or
    // static destructors, which would otherwise run under the tight limit.
    _exit(nStatus == ZV_NO_MEMORY ? 0 : 1);
}

TEST_F(Sim, HostThatCannotBackTheMemoryGetsNoMemory)
{
    // In this style the child is a fresh run of the test binary that goes to this one test, so it
    // does not depend on threads or mappings that earlier tests left in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The address limit is set in the child alone, so the tests that follow in the parent can
    // still map a full board.
    EXPECT_EXIT(ReadMemoryUnderAddressLimit(), testing::ExitedWithCode(0),
                "cannot back the 1024 MiB memory of QT720 in slot 7");
}

// Loads to both targets with timed progress: target 0 is the volatile configuration and target 1
// the EEPROM, each with a duration of its own. The percentage must not fall and must end at 100,
// on which the loop depends.
TEST_F(SimFiles, LoadProgressRisesToExactly100)
{
    Controls({{"ZORVAN_SIM_LOAD_VOLATILE_MS", "200"}, {"ZORVAN_SIM_LOAD_EEPROM_MS", "400"}});
    std::string sFile = WriteTempFile(sDir, "design.svf", "sample");
    for (int nTarget : {0, 1})
    {
        // Starting from -1 lets the first answer be 0 without breaking the rule that progress does
        // not fall.
        short nHandle = Open(7), nStatus = -99, nPercent = -99, nLast = -1;
        ZorvanLoad(nHandle, nTarget, sFile.c_str(), 1, &nStatus);
        ASSERT_EQ(nStatus, 0);
        // Read after ZorvanLoad has returned, when the load may already have been running for a
        // moment. The lower bounds of 150 and 350 ms therefore stay 50 ms under the configured
        // times.
        auto tStart = std::chrono::steady_clock::now();
        do
        {
            ZorvanLoadStatus(nHandle, &nPercent, &nStatus);
            // These checks have to be the ASSERT kind: they leave the test, whereas after a mere
            // EXPECT the loop could wait for a 100 that does not come.
            ASSERT_EQ(nStatus, 0);
            ASSERT_GE(nPercent, nLast);
            ASSERT_LE(nPercent, 100);
            nLast = nPercent;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (nPercent != 100);
        auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - tStart)
                       .count();
        EXPECT_GE(nMs, nTarget == 0 ? 150 : 350) << "target " << nTarget;
        EXPECT_LT(nMs, 3000);
    }
    char szSummary[512];
    short nStatus;
    // Both rounds open slot 7 and get the same handle, so handle 1 shows the results of both loads
    // together.
    ZorvanGetBoardSummary(1, szSummary, sizeof szSummary, &nStatus);
    // Of the path given to the load, only the last part appears.
    EXPECT_STREQ(szSummary, "Simulated QT720 (type 3) in slot 7, serial ZQ720-0007, 1024 MiB "
                            "memory, FPGA configuration \"design.svf\", EEPROM \"design.svf\", "
                            "I/O bank bypass 0x00");
}

// A script replaces timed progress: each status query takes the next entry. An entry is a
// percentage, or a percentage and a status parted by a slash, and a status left out is 0.
TEST_F(SimFiles, LoadScriptAnswersQueryByQuery)
{
    std::string sFile = WriteTempFile(sDir, "d.rpd", "x");
    struct
    {
        const char *szScript;
        // Longer than the script in most rows, to show that the last entry is repeated once the
        // script has run out. "10,40,100" thus answers 10, 40, 100, 100.
        std::vector<std::pair<short, short>> vAnswers; /* percent, status */
    } aScripts[] = {
        {"10,40,100", {{10, 0}, {40, 0}, {100, 0}, {100, 0}}},
        {"30", {{30, 0}, {30, 0}, {30, 0}}},
        {"50/-5, 100/7", {{50, -5}, {100, 7}, {100, 7}}},
        {"-3,250", {{-3, 0}, {250, 0}}},
    };
    for (const auto &script : aScripts)
    {
        // Run anew for each script, so the board has neither a load nor a script position left
        // over from the previous row.
        Controls({{"ZORVAN_SIM_LOAD_SCRIPT", script.szScript}});
        short nHandle = Open(1), nStatus = -99;
        ZorvanLoad(nHandle, 0, sFile.c_str(), 1, &nStatus);
        ASSERT_EQ(nStatus, 0);
        for (const auto &answer : script.vAnswers)
        {
            short nPercent = -99;
            ZorvanLoadStatus(nHandle, &nPercent, &nStatus);
            // The percentage is checked even where the status reports a failure: "50/-5" must
            // deliver both 50 and -5. The last row shows that values outside 0 to 100 are handed
            // on as they are.
            EXPECT_EQ(nPercent, answer.first) << script.szScript;
            EXPECT_EQ(nStatus, answer.second) << script.szScript;
            if (answer.second != 0)
            {
                // A scripted status carries a text naming the control, also for a positive status
                // such as 7, so that it can be told from a failure of the simulated board.
                EXPECT_NE(ErrorText(answer.second).find("scripted by ZORVAN_SIM_LOAD_SCRIPT"),
                          std::string::npos);
            }
        }
    }

    /* Each board has the script of its own, from the first entry again at
       each load it starts. */
    {
        Controls({{"ZORVAN_SIM_LOAD_SCRIPT", "10,40"}});
        // Two boards are open at once. If the position were shared between them, the second
        // board's first query would answer 40.
        short nFirst = Open(1), nSecond = Open(2), nStatus = -99, nPercent = -99;
        ZorvanLoad(nFirst, 0, sFile.c_str(), 1, &nStatus);
        ZorvanLoadStatus(nFirst, &nPercent, &nStatus);
        ZorvanLoad(nSecond, 0, sFile.c_str(), 1, &nStatus);
        ZorvanLoadStatus(nSecond, &nPercent, &nStatus);
        EXPECT_EQ(nPercent, 10) << "the other board's query counts for it alone";
        // The other target of the first board is used. Its script had moved on by one entry, so
        // going on from there would answer 40 and not 10.
        ZorvanLoad(nFirst, 1, sFile.c_str(), 1, &nStatus);
        ZorvanLoadStatus(nFirst, &nPercent, &nStatus);
        EXPECT_EQ(nPercent, 10) << "a new load starts its script again";
    }

    /* A malformed script is ignored whole, with a warning: timed progress. */
    setenv("ZORVAN_SIM_LOAD_SCRIPT", "10,x", 1);
    // With a duration of 0 the timed progress is at 100 on the first query. If the valid first
    // entry of "10,x" had been kept, the answer would be 10.
    setenv("ZORVAN_SIM_LOAD_VOLATILE_MS", "0", 1);
    testing::internal::CaptureStderr();
    SimResetForTests();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ZORVAN sim: ignoring "
                                                          "ZORVAN_SIM_LOAD_SCRIPT"),
              std::string::npos);
    short nHandle = Open(1), nStatus = -99, nPercent = -99;
    ZorvanLoad(nHandle, 0, sFile.c_str(), 1, &nStatus);
    ZorvanLoadStatus(nHandle, &nPercent, &nStatus);
    EXPECT_EQ(nPercent, 100);
}

// An entry has the form function:call:status, with calls counted from 1 for each function. The
// test also covers '*' in either of the first two places and entries that must be ignored.
TEST_F(Sim, FailureInjectionByFunctionAndByCallNumber)
{
    Controls({{"ZORVAN_SIM_FAIL", "ZorvanGetBoardType:2:-5,ZorvanInitialize:1:32767"}});
    short nHandle = 42, nStatus = 0, nType = 99;
    // The statuses used here are 32767 and later -32768, the two ends of a short, to show that any
    // status passes through unchanged.
    ZorvanInitialize(7, &nHandle, &nStatus);
    EXPECT_EQ(nStatus, 32767);
    EXPECT_EQ(nHandle, 42) << "an injected failure writes no handle";
    EXPECT_EQ(ErrorText(32767), "ZorvanInitialize: failure injected by ZORVAN_SIM_FAIL (status "
                                "32767)");
    // The second call of ZorvanInitialize, for which no failure is set, so the board opens
    // normally.
    nHandle = Open(7);
    ZorvanGetBoardType(nHandle, &nType, &nStatus);
    EXPECT_EQ(nStatus, 0);
    nType = 99;
    // The second call and the only one to fail; the third one below succeeds again, so a numbered
    // entry strikes once.
    ZorvanGetBoardType(nHandle, &nType, &nStatus);
    EXPECT_EQ(nStatus, -5);
    EXPECT_EQ(nType, 99) << "an injected failure writes no type";
    ZorvanGetBoardType(nHandle, &nType, &nStatus);
    EXPECT_EQ(nStatus, 0);

    /* '*' counts every call but the error-text query. */
    Controls({{"ZORVAN_SIM_FAIL", "*:3:-32768"}});
    nHandle = Open(7);                                                    /* call 1 */
    // The new controls started the simulator afresh, so no failure with a detail is on record and
    // -1 gets its general text.
    EXPECT_EQ(ErrorText(-1), "No board answers at this slot or address"); /* not counted */
    EXPECT_EQ(WriteReg(nHandle, 0x3EC, 0), 0);                            /* call 2 */
    // Had the error-text query been counted, the failure would have hit the write before this one.
    EXPECT_EQ(WriteReg(nHandle, 0x3F0, 9), -32768); /* call 3: no side effect */
    uint32_t dwRead = 1;
    // Reads the register that the failing call addressed. dwRead starts at 1, so the 0 must come
    // from the board.
    ZorvanReadRegister(nHandle, 0x3F0, &dwRead, 4, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(dwRead, 0u) << "the failing write stored nothing";

    // '*' as the call number means every call. The three entries after it, one without the form,
    // one with an unknown function and one with call number 0, must not disturb the valid one.
    Controls({{"ZORVAN_SIM_FAIL", "ZorvanWaitOnEvent:*:1, nonsense, ZorvanFoo:1:1, *:0:1"}});
    nHandle = Open(7);
    for (int n = 0; n < 3; n++)
    {
        // The time-out of 5000 ms would be felt if the injected failure came after the wait.
        ZorvanWaitOnEvent(nHandle, 1, 5000, &nStatus);
        EXPECT_EQ(nStatus, 1) << "every call fails at once";
    }
    // ZorvanGetErrorString is left out of the count for '*', but it can still be made to fail by
    // its own name.
    Controls({{"ZORVAN_SIM_FAIL", "ZorvanGetErrorString:1:-9"}});
    char szText[64] = "untouched";
    ZorvanGetErrorString(-1, szText, sizeof szText, &nStatus);
    EXPECT_EQ(nStatus, -9);
    EXPECT_STREQ(szText, "untouched");
}

// The text for a status is the detail recorded by the last failure with it, or else a general one.
// Too small a buffer shortens the text and is no error, but a size below 1 is.
TEST_F(Sim, ErrorTextQuery)
{
    short nStatus = -99, nHandle = 0;
    ZorvanInitialize(5, &nHandle, &nStatus);
    char szText[128];
    // 12 bytes hold 11 characters and the NUL, so the text ends after "No board an".
    ZorvanGetErrorString(-1, szText, 12, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_STREQ(szText, "No board an") << "truncated to nSize with the NUL";
    // With a size of 1 there is room for the NUL alone, and the call still succeeds.
    ZorvanGetErrorString(-1, szText, 1, &nStatus);
    EXPECT_STREQ(szText, "");
    EXPECT_EQ(ErrorText(-13), "No event within the time-out") << "generic text for another status";
    // In between came a query for another status and two shortened ones for -1; none of them may
    // use up the detail recorded by the failed opening.
    EXPECT_EQ(ErrorText(-1), "No board answers at slot 5") << "the detail survives other queries";
    // Numbers outside the driver's own codes, negative or positive, get a text with the number
    // instead of a failure.
    EXPECT_EQ(ErrorText(-200), "Unknown driver status -200");
    EXPECT_EQ(ErrorText(5), "Unknown driver status 5");
    ZorvanGetErrorString(-1, szText, 0, &nStatus);
    EXPECT_EQ(nStatus, ZV_BAD_SIZE);
    ZorvanGetErrorString(-1, szText, -5, &nStatus);
    EXPECT_EQ(nStatus, ZV_BAD_SIZE);
    ZorvanGetErrorString(-1, nullptr, 128, &nStatus);
    EXPECT_EQ(nStatus, ZV_NULL_POINTER);
    // Walks the codes from -1 down to -19 and demands a text of its own for each, so a code added
    // without one in this range is noticed.
    for (short nCode = -1; nCode >= -19; nCode--)
        EXPECT_EQ(ErrorText(nCode).find("Unknown driver status"), std::string::npos) << nCode;

    // This control makes the query itself fail. The caller's buffer must then keep its contents,
    // which is why it is filled with a known word first.
    Controls({{"ZORVAN_SIM_ERROR_STRING_STATUS", "-7"}});
    strcpy(szText, "untouched");
    ZorvanGetErrorString(-1, szText, sizeof szText, &nStatus);
    EXPECT_EQ(nStatus, -7);
    EXPECT_STREQ(szText, "untouched");
}

// Compares a whole summary, including the parts for a board without any load, then shortens it to
// two small sizes.
TEST_F(Sim, SummaryAndBypass)
{
    short nHandle = Open(0x60c), nStatus = -99;
    ZorvanSetExpansionBoardBypass(nHandle, 0xA5, &nStatus);
    EXPECT_EQ(nStatus, 0);
    char szSummary[512];
    ZorvanGetBoardSummary(nHandle, szSummary, sizeof szSummary, &nStatus);
    EXPECT_EQ(nStatus, 0);
    // For a board opened by address the serial number ends in that address in hexadecimal, 060C,
    // and the bypass mask set above appears as 0xa5.
    EXPECT_STREQ(szSummary, "Simulated QT410 (type 1) at address 0x60c, serial ZQ410-060C, 64 MiB "
                            "memory, no FPGA configuration, EEPROM empty, I/O bank bypass 0xa5");
    // 6 bytes leave room for five characters and the NUL.
    ZorvanGetBoardSummary(nHandle, szSummary, 6, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_STREQ(szSummary, "Simul");
    // Filled with 'x' so that an untouched byte can be told from a written one in the check of the
    // second byte.
    memset(szSummary, 'x', sizeof szSummary);
    ZorvanGetBoardSummary(nHandle, szSummary, 1, &nStatus);
    EXPECT_EQ(nStatus, 0) << "room for the terminator alone is enough";
    EXPECT_EQ(szSummary[0], '\0');
    EXPECT_EQ(szSummary[1], 'x') << "nothing written past nSize";
    ZorvanGetBoardSummary(Open(2), szSummary, sizeof szSummary, &nStatus);
    EXPECT_NE(
        std::string(szSummary).find("Simulated QT410E (type 2) in slot 2, serial ZQ410E-0002"),
        std::string::npos)
        << szSummary;
}

/* The summary of slot 1 after loads of files of these names (empty: no
   load) and the bypass 0x2a, into a buffer of nSize bytes. Its fields
   around the names take 120 bytes; long names give way, each down to
   half the room or to what the other leaves, cut in the middle and never
   inside an escape. */
struct SummaryRow : NamedRow
{
    // File names for the loads to target 0 and target 1. An empty one skips the load, and the
    // summary then shows that part without a name.
    std::string sFpga, sEeprom;
    // The size passed to the driver, counting the terminating NUL.
    int nSize;
    std::string sNames; /* the summary between "memory, " and ", I/O bank" */
};
using SummaryFits = RowsOf<SimFiles, SummaryRow>;

// Loads up to two files whose names come from the row, then compares the complete summary. The
// fixed fields are spelled out here and the row supplies the names as shortened, so a field lost
// to a long name fails the comparison.
TEST_P(SummaryFits, EveryFieldStaysWholeWithinTheBuffer)
{
    const SummaryRow &row = GetParam();
    // With durations of 0 both loads are complete at the first status query, so no polling is
    // needed.
    Controls({{"ZORVAN_SIM_LOAD_VOLATILE_MS", "0"}, {"ZORVAN_SIM_LOAD_EEPROM_MS", "0"}});
    short nHandle = Open(1), nStatus = -99, nPercent = 0;
    for (int nTarget : {0, 1})
    {
        const std::string &sName = nTarget == 0 ? row.sFpga : row.sEeprom;
        if (sName.empty())
            continue;
        // The string with the path is a temporary that lives until the end of this statement, so
        // its c_str() stays valid during the call.
        ZorvanLoad(nHandle, nTarget, WriteTempFile(sDir, sName.c_str(), "x").c_str(), 1, &nStatus);
        ZorvanLoadStatus(nHandle, &nPercent, &nStatus);
        ASSERT_EQ(nPercent, 100);
    }
    ZorvanSetExpansionBoardBypass(nHandle, 0x2a, &nStatus);
    // One byte more than the driver is told about. It keeps its 'x' unless the driver writes past
    // nSize, which is checked at the end.
    std::vector<char> vSummary((size_t)row.nSize + 1, 'x');
    ZorvanGetBoardSummary(nHandle, vSummary.data(), row.nSize, &nStatus);
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(std::string(vSummary.data()),
              "Simulated QT410 (type 1) in slot 1, serial ZQ410-0001, 64 MiB memory, " +
                  row.sNames + ", I/O bank bypass 0x2a");
    EXPECT_LE(strlen(vSummary.data()), (size_t)row.nSize - 1);
    EXPECT_EQ(vSummary.back(), 'x') << "nothing written past nSize";
}

// Both names are 24 bytes long with no repeated characters, so a cut shows exactly which ones were
// kept at either end.
const std::string NAME_24 = "abcdefghijklmnopqrst.svf", OTHER_24 = "0123456789abcdefghij.rpd";
// 250 bytes each, just under the 255 that Linux file systems commonly allow for a name, because
// the files are really created.
const std::string LONG_250 = std::string(246, 'a') + ".svf",
                  OTHER_250 = std::string(246, 'b') + ".rpd";

// With both names quoted, the fixed text takes 124 bytes, that is the 120 and four quotes. Two
// names of 24 bytes and the NUL need 173; at 172 there is room for 47, so the first is cut to 23,
// "abcdefghij...opqrst.svf". At 141 there is room for 16, 8 each, but "e.rpd" takes 5 and leaves
// 11 to the other. At 512 there is room for 387, shared as 193 and 194. Without an EEPROM name,
// 141 leaves 13, and a third escape of 4 bytes would make 15.
INSTANTIATE_TEST_SUITE_P(
    Table, SummaryFits,
    ::testing::Values(
        SummaryRow{{"WholeWhereTheyFit"},
                   NAME_24,
                   OTHER_24,
                   173,
                   "FPGA configuration \"" + NAME_24 + "\", EEPROM \"" + OTHER_24 + "\""},
        SummaryRow{{"OneByteShortCutsTheFirst"},
                   NAME_24,
                   OTHER_24,
                   172,
                   "FPGA configuration \"abcdefghij...opqrst.svf\", EEPROM \"" + OTHER_24 + "\""},
        SummaryRow{{"HalfTheRoomEach"},
                   NAME_24,
                   OTHER_24,
                   141,
                   "FPGA configuration \"abc...vf\", EEPROM \"012...pd\""},
        SummaryRow{{"AShortNameLeavesTheRestToTheOther"},
                   NAME_24,
                   "e.rpd",
                   141,
                   "FPGA configuration \"abcd....svf\", EEPROM \"e.rpd\""},
        SummaryRow{{"OnlyTheMarkLeft"},
                   NAME_24,
                   OTHER_24,
                   131,
                   "FPGA configuration \"...\", EEPROM \"...\""},
        SummaryRow{{"EscapesStayWhole"},
                   std::string(10, '\n'),
                   "",
                   141,
                   "FPGA configuration \"\\x0a...\\x0a\", EEPROM empty"},
        SummaryRow{{"TheProgramsBufferWithTwoLongNames"},
                   LONG_250,
                   OTHER_250,
                   512,
                   "FPGA configuration \"" + std::string(95, 'a') + "..." + std::string(91, 'a') +
                       ".svf\", EEPROM \"" + std::string(96, 'b') + "..." + std::string(91, 'b') +
                       ".rpd\""},
        /* The kept name is the path's last part after '/': a backslash is
           a character of a POSIX name. Names are escaped as the state file
           writes them. */
        SummaryRow{{"BackslashIsPartOfTheName"},
                   "design\\v2.svf",
                   "",
                   512,
                   "FPGA configuration \"design\\\\v2.svf\", EEPROM empty"},
        SummaryRow{
            {"ControlAndNonAsciiBytesEscaped"},
            "x\ny\x1b[31m.svf",
            "caf\xc3\xa9 \"1\".rpd",
            512,
            "FPGA configuration \"x\\x0ay\\x1b[31m.svf\", EEPROM \"caf\\xc3\\xa9 \\\"1\\\".rpd\""}),
    RowName<SummaryRow>);

/* A buffer too small for the fields: the text is cut at its end. */
TEST_F(SimFiles, SummaryTooLongEvenForItsFieldsIsCutAtItsEnd)
{
    Controls({{"ZORVAN_SIM_LOAD_VOLATILE_MS", "0"}});
    short nHandle = Open(1), nStatus = -99, nPercent = 0;
    ZorvanLoad(nHandle, 0, WriteTempFile(sDir, NAME_24.c_str(), "x").c_str(), 1, &nStatus);
    ZorvanLoadStatus(nHandle, &nPercent, &nStatus);
    // The fields with an empty EEPROM need 127 bytes even without a name. A buffer of 120 holds
    // 119 characters, so shortening the name to its mark is not enough.
    char szSummary[120];
    ZorvanGetBoardSummary(nHandle, szSummary, sizeof szSummary, &nStatus);
    EXPECT_EQ(nStatus, 0);
    // The name is first reduced to "..." and only then is the text cut, after exactly 119
    // characters, in the middle of the last field.
    EXPECT_STREQ(szSummary, "Simulated QT410 (type 1) in slot 1, serial ZQ410-0001, 64 MiB memory, "
                            "FPGA configuration \"...\", EEPROM empty, I/O bank ");
}

// Makes one call after another and compares the trace line by line. Inputs stand before the arrow
// and results after it, numbers are decimal, and the value behind an output pointer appears only
// when the call succeeded.
TEST_F(SimFiles, TraceLinesHaveTheSharedFormat)
{
    std::string sTrace = sDir + "/trace.log";
    // The quote in the file name shows that strings are escaped in the trace.
    std::string sConfig = WriteTempFile(sDir, "a\"b.svf", "x");
    Controls({{"ZORVAN_SIM_TRACE", sTrace}, {"ZORVAN_SIM_LOAD_SCRIPT", "40"}});
    short nHandle = 0, nStatus = 0, nPercent = 0, nType = 0;
    uint32_t dwData = 4, adw[16] = {};
    char szText[128];
    // The first opening gives handle 1, which the calls below use as a literal. The second finds
    // no board, so its line has a status but no handle.
    ZorvanInitialize(7, &nHandle, &nStatus);
    ZorvanInitialize(5, &nHandle, &nStatus);
    // 1012 is 0x3F4, the mode register. Writing 4 there lets the block write below be served, and
    // it is the value read back two calls later.
    ZorvanWriteRegister(1, 1012, &dwData, 4, &nStatus);
    ZorvanWriteRegister(1, 1012, nullptr, 4, &nStatus);
    ZorvanReadRegister(1, 1012, &dwData, 4, &nStatus);
    ZorvanWrite(1, 2, 0, adw, 4, 16, &nStatus);
    ZorvanRead(1, 2, 0, nullptr, 4, 0, &nStatus);
    // Mode 4 does not serve DMA, yet the status is 0, so the trace line looks like that of a
    // served transfer.
    ZorvanDmaTransfer(1, 1, adw, 4, 16, 0, 0, &nStatus);
    ZorvanSetEvent(1, 1, 1, CountingCallback, 111, &nStatus);
    ZorvanSetEvent(1, 1, 0, nullptr, 0, &nStatus);
    ZorvanGetErrorString(-3, szText, 128, &nStatus);
    // The empty substr yields a std::string for the literals to be joined to. The resulting name
    // is a control byte and an x, which must appear escaped, and as no such file exists the load
    // fails with -9.
    ZorvanLoad(1, 0, (sDir.substr(0, 0) + "\x01" + "x").c_str(), 1, &nStatus);
    // Skips the directory and the slash, leaving the bare name. It is looked up in the working
    // directory, where the file is not, so this load fails and the next one, with the full path,
    // succeeds.
    ZorvanLoad(1, 0, sConfig.substr(sDir.size() + 1).c_str(), 1, &nStatus);
    ZorvanLoad(1, 0, sConfig.c_str(), 1, &nStatus);
    ZorvanLoadStatus(1, &nPercent, &nStatus);
    ZorvanGetBoardType(1, &nType, &nStatus);
    // A call without a status pointer does nothing else, but it still leaves a line, which says so
    // in place of a status.
    ZorvanWaitOnEvent(1, 1, 0, nullptr);
    // The file is read with no step to end the trace first, so each line must have reached it by
    // the time its call returned.
    std::ifstream in(sTrace);
    std::vector<std::string> vLines;
    for (std::string sLine; std::getline(in, sLine);)
        vLines.push_back(sLine);
    const std::vector<std::string> vExpected = {
        "ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0",
        "ZorvanInitialize(nSlot=5) -> nStatus=-1",
        "ZorvanWriteRegister(nHandle=1, nOffset=1012, *pdwData=4, nSize=4) -> nStatus=0",
        "ZorvanWriteRegister(nHandle=1, nOffset=1012, pdwData=NULL, nSize=4) -> nStatus=-3",
        "ZorvanReadRegister(nHandle=1, nOffset=1012, nSize=4) -> *pdwData=4, nStatus=0",
        "ZorvanWrite(nHandle=1, nSpace=2, nOffset=0, padwData=<buffer>, nWidth=4, nCount=16) -> "
        "nStatus=0",
        "ZorvanRead(nHandle=1, nSpace=2, nOffset=0, padwData=NULL, nWidth=4, nCount=0) -> "
        "nStatus=0",
        "ZorvanDmaTransfer(nHandle=1, nDirection=1, padwData=<buffer>, nWidth=4, nCount=16, "
        "nReserved1=0, nReserved2=0) -> nStatus=0",
        "ZorvanSetEvent(nHandle=1, nEvent=1, nEnable=1, pfnCallback=<function>, nParam=111) -> "
        "nStatus=0",
        "ZorvanSetEvent(nHandle=1, nEvent=1, nEnable=0, pfnCallback=NULL, nParam=0) -> nStatus=0",
        "ZorvanGetErrorString(nError=-3, szError=<buffer>, nSize=128) -> szError=\"Null data "
        "pointer pdwData\", nStatus=0",
        "ZorvanLoad(nHandle=1, nTarget=0, szFileName=\"\\x01x\", nMode=1) -> nStatus=-9",
        "ZorvanLoad(nHandle=1, nTarget=0, szFileName=\"a\\\"b.svf\", nMode=1) -> nStatus=-9",
        "ZorvanLoad(nHandle=1, nTarget=0, szFileName=\"" + sConfig.substr(0, sDir.size()) +
            "/a\\\"b.svf\", nMode=1) -> nStatus=0",
        "ZorvanLoadStatus(nHandle=1) -> *pnPercent=40, nStatus=0",
        "ZorvanGetBoardType(nHandle=1) -> *pnBoardType=3, nStatus=0",
        "ZorvanWaitOnEvent(nHandle=1, nEvent=1, nTimeout=0) -> pnStatus=NULL",
    };
    // Whole vectors are compared, so a missing, additional or misplaced line fails as well as a
    // wrong one.
    EXPECT_EQ(vLines, vExpected);
}

// Four threads write long lines to the same trace. A line broken up by another would start with
// the wrong text or change the number of lines.
TEST_F(SimFiles, ConcurrentTracingKeepsLinesWhole)
{
    std::string sTrace = sDir + "/trace.log";
    Controls({{"ZORVAN_SIM_TRACE", sTrace}});
    // Opened before the threads start, so the first line of the trace is that of ZorvanInitialize
    // and the threads need only the handle, which they copy.
    short nHandle = Open(7);
    std::vector<std::thread> vThreads;
    for (int nThread = 0; nThread < 4; nThread++)
        vThreads.emplace_back(
            [nHandle]
            {
                // Buffer and status belong to each thread, so the simulator's trace is what they
                // share and not the test's own variables.
                char szSummary[512];
                short nStatus;
                for (int n = 0; n < 200; n++)
                    ZorvanGetBoardSummary(nHandle, szSummary, sizeof szSummary, &nStatus);
            });
    // The trace may be read only when the threads have ended; before that the count would be
    // short.
    for (std::thread &thr : vThreads)
        thr.join();
    std::ifstream in(sTrace);
    int nLines = 0;
    for (std::string sLine; std::getline(in, sLine); nLines++)
    {
        // Skips the line written by the opening, which comes first because no thread was running
        // then.
        if (nLines > 0)
        {
            ASSERT_EQ(sLine.rfind("ZorvanGetBoardSummary(nHandle=1, ", 0), 0u) << sLine;
        }
    }
    // 4 threads with 200 calls each, and the one opening: 4 * 200 + 1 = 801.
    EXPECT_EQ(nLines, 801);
}

} // namespace
