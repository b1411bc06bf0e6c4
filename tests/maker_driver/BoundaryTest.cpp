/*
 * BoundaryTest.cpp - the stand-in for the maker's library, called through
 * the program's own header the way the program calls it: what it writes
 * (16 bits for a short, nothing on failure, texts within their size),
 * what it refuses (16-bit values that arrive without their sign), and
 * where the event callback runs.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

#include "CaseTable.h"
#include "Zorvan.h"

namespace
{

/* The stand-in's fixed answers. */
const short HANDLE = -2;
// The answer for a value that does not fit a sign-extended short. It is distinct from BAD_HANDLE,
// so a test can tell a badly widened handle from a wrong one.
const short NOT_SIGN_EXTENDED = -1001;
const short BAD_HANDLE = -1002;
const short BAD_ARGUMENT = -1003;
const short TIMEOUT = -1005;
const short EEPROM_REFUSED = -30000;

/* A value a zero-extending caller would pass for a negative short. */
int WithoutSign(short n)
{
    // The cast to unsigned short drops the sign before widening: -2 becomes 65534 and -30000
    // becomes 35536.
    return (int)(unsigned short)n;
}

/* An out-parameter between two guards: a library that writes past its
   width changes one of them. */
template <typename T> struct Guarded
{
    // Three members of one type lie next to each other without padding, so a 32-bit store into a
    // 16-bit value would spill into a neighbour.
    T before;
    T value;
    T after;
};
template <typename T> Guarded<T> MakeGuarded(T guard)
{
    // The value starts as the guard pattern too, which lets a test show that a failing call left
    // it alone.
    return Guarded<T>{guard, guard, guard};
}
const short GUARD16 = 0x5A5A;
const uint32_t GUARD32 = 0xA5A5A5A5u;

struct ShortOut : NamedRow
{
    // Takes the out-parameter first and the status second, both pointing into guarded triples.
    std::function<void(short *, short *)> call;
    short nExpected;
};

using OutParameter = RowsOf<::testing::Test, ShortOut>;

// Covers the successful calls; the values left alone on failure are checked in
// FailingCallsWriteOnlyTheirStatus.
TEST_P(OutParameter, IsWrittenAsSixteenBitsAndNotAtAllOnFailure)
{
    Guarded<short> out = MakeGuarded(GUARD16);
    Guarded<short> status = MakeGuarded(GUARD16);
    GetParam().call(&out.value, &status.value);
    EXPECT_EQ(GetParam().nExpected, out.value);
    EXPECT_EQ(0, status.value);
    EXPECT_EQ(GUARD16, out.before);
    EXPECT_EQ(GUARD16, out.after);
    EXPECT_EQ(GUARD16, status.before);
    EXPECT_EQ(GUARD16, status.after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutParameter,
    ::testing::Values(
        ShortOut{"Handle", [](short *pn, short *pnS) { ZorvanInitialize(7, pn, pnS); }, HANDLE},
        ShortOut{"Percent", [](short *pn, short *pnS) { ZorvanLoadStatus(HANDLE, pn, pnS); }, 100},
        ShortOut{"BoardType", [](short *pn, short *pnS) { ZorvanGetBoardType(HANDLE, pn, pnS); },
                 3}),
    RowName<ShortOut>);

TEST(OutParameter, FailingCallsWriteOnlyTheirStatus)
{
    Guarded<short> handle = MakeGuarded(GUARD16);
    short nStatus = 0;
    // The low 16 bits of 0x10000 are 0, so a library that merely cut the argument to a short would
    // open slot 0 instead of refusing.
    ZorvanInitialize(0x10000, &handle.value, &nStatus);
    EXPECT_EQ(NOT_SIGN_EXTENDED, nStatus);
    EXPECT_EQ(GUARD16, handle.value);

    Guarded<short> percent = MakeGuarded(GUARD16);
    ZorvanLoadStatus(WithoutSign(HANDLE), &percent.value, &nStatus);
    EXPECT_EQ(NOT_SIGN_EXTENDED, nStatus);
    EXPECT_EQ(GUARD16, percent.value);

    Guarded<uint32_t> word = MakeGuarded(GUARD32);
    // Offset 6 is not a multiple of 4, which makes the argument bad although handle and size are
    // right.
    ZorvanReadRegister(HANDLE, 6, &word.value, 4, &nStatus);
    EXPECT_EQ(BAD_ARGUMENT, nStatus);
    EXPECT_EQ(GUARD32, word.value);
}

TEST(OutParameter, WordsAreWrittenAsThirtyTwoBits)
{
    Guarded<uint32_t> word = MakeGuarded(GUARD32);
    short nStatus = -1;
    ZorvanReadMemory(HANDLE, 0x40, &word.value, 4, &nStatus);
    EXPECT_EQ(0, nStatus);
    EXPECT_EQ(0x10u, word.value);
    EXPECT_EQ(GUARD32, word.before);
    EXPECT_EQ(GUARD32, word.after);
}

struct SixteenBitArgument : NamedRow
{
    std::function<void(short *)> call;
    short nExpectedStatus;
};

using SixteenBitArguments = RowsOf<::testing::Test, SixteenBitArgument>;

TEST_P(SixteenBitArguments, CountOnlyWhenSignExtended)
{
    // Starting from the guard pattern, which no row expects, makes a call that writes no status
    // fail the test.
    short nStatus = GUARD16;
    GetParam().call(&nStatus);
    EXPECT_EQ(GetParam().nExpectedStatus, nStatus);
}

// Each refused value is paired with a close one that is accepted or refused for another reason:
// -32768 is the lowest short and passes as a slot, while 32768 is one past the highest.
INSTANTIATE_TEST_SUITE_P(
    Table, SixteenBitArguments,
    ::testing::Values(
        SixteenBitArgument{"HandleSignExtended",
                           [](short *pnS) { ZorvanDiscardEvents(HANDLE, 1, pnS); }, 0},
        SixteenBitArgument{"HandleWithoutSign",
                           [](short *pnS) { ZorvanDiscardEvents(WithoutSign(HANDLE), 1, pnS); },
                           NOT_SIGN_EXTENDED},
        SixteenBitArgument{"OtherHandle", [](short *pnS) { ZorvanDiscardEvents(-3, 1, pnS); },
                           BAD_HANDLE},
        SixteenBitArgument{"LowestSlot",
                           [](short *pnS)
                           {
                               short nHandle;
                               ZorvanInitialize(-32768, &nHandle, pnS);
                           },
                           0},
        SixteenBitArgument{"SlotPast16Bits",
                           [](short *pnS)
                           {
                               short nHandle;
                               ZorvanInitialize(32768, &nHandle, pnS);
                           },
                           NOT_SIGN_EXTENDED},
        SixteenBitArgument{"ErrorCodeWithoutSign",
                           [](short *pnS)
                           {
                               char szText[128];
                               ZorvanGetErrorString(WithoutSign(EEPROM_REFUSED), szText,
                                                    sizeof szText, pnS);
                           },
                           NOT_SIGN_EXTENDED}),
    RowName<SixteenBitArgument>);

TEST(Texts, ErrorTextNamesTheLastFailureWithinItsSize)
{
    short nStatus = 0;
    ZorvanLoad(HANDLE, 1, "design.rpd", 1, &nStatus);
    // An ASSERT, because the text queries below depend on this status.
    ASSERT_EQ(EEPROM_REFUSED, nStatus);

    char szText[128];
    short nQuery = -1;
    ZorvanGetErrorString(nStatus, szText, sizeof szText, &nQuery);
    EXPECT_EQ(0, nQuery);
    EXPECT_STREQ("The stand-in driver keeps no EEPROM", szText);

    memset(szText, 'x', sizeof szText);
    // Size 8 leaves room for seven characters and the terminator, so index 8 must still hold the
    // fill character.
    ZorvanGetErrorString(nStatus, szText, 8, &nQuery);
    EXPECT_STREQ("The sta", szText);
    EXPECT_EQ('x', szText[8]);

    // A status without a text of its own gets a general one with its number.
    ZorvanGetErrorString(-7, szText, sizeof szText, &nQuery);
    EXPECT_STREQ("Stand-in driver status -7", szText);
}

TEST(Texts, SummaryStaysWithinItsSize)
{
    char szSummary[16];
    memset(szSummary, 'x', sizeof szSummary);
    short nStatus = -1;
    // Size 5 holds "Stan" and the terminator; the other 16 - 5 = 11 bytes must keep their fill.
    ZorvanGetBoardSummary(HANDLE, szSummary, 5, &nStatus);
    EXPECT_EQ(0, nStatus);
    EXPECT_STREQ("Stan", szSummary);
    EXPECT_EQ(std::string(11, 'x'), std::string(szSummary + 5, 11));
}

/* What the callback saw, written on the library's thread. */
std::atomic<int> g_nCallbacks(0);
// Can only go from false to true, so one callback on the test's thread is enough to be noticed.
std::atomic<bool> g_bOnCallerThread(false);
std::atomic<int> g_anArgs[3];
// Not atomic, so it has to be set before the event is enabled and the callback can read it.
pthread_t g_callerThread;

int ZORVAN_CALL RecordCallback(int nArg1, int nArg2, int nArg3)
{
    g_anArgs[0] = nArg1;
    g_anArgs[1] = nArg2;
    g_anArgs[2] = nArg3;
    if (pthread_equal(pthread_self(), g_callerThread))
        g_bOnCallerThread = true;
    // Counted last, after the arguments and the thread check are stored, so whoever sees the new
    // count also sees them.
    ++g_nCallbacks;
    return 0;
}

// Writes 0 and then 1, so the register changes from 0 to 1 whatever it held before. A failed
// ASSERT here leaves only this function, and the calling test goes on.
void Pulse()
{
    short nStatus = -1;
    uint32_t dwValue = 0;
    ZorvanWrite(HANDLE, 1, 0x3EC, &dwValue, 4, 1, &nStatus);
    ASSERT_EQ(0, nStatus);
    dwValue = 1;
    ZorvanWrite(HANDLE, 1, 0x3EC, &dwValue, 4, 1, &nStatus);
    ASSERT_EQ(0, nStatus);
}

TEST(Event, CallbackRunsOnALibraryThreadUntilDisabled)
{
    g_callerThread = pthread_self();
    short nStatus = -1;
    ZorvanSetEvent(HANDLE, 1, 1, RecordCallback, 111, &nStatus);
    ASSERT_EQ(0, nStatus);

    Pulse();
    ZorvanWaitOnEvent(HANDLE, 1, 5000, &nStatus);
    EXPECT_EQ(0, nStatus);
    // Read straight after the wait, so the callback must have finished by the time the wait
    // reports success.
    EXPECT_EQ(1, g_nCallbacks.load());
    EXPECT_FALSE(g_bOnCallerThread.load());
    EXPECT_EQ(HANDLE, g_anArgs[0].load());
    EXPECT_EQ(1, g_anArgs[1].load());
    EXPECT_EQ(111, g_anArgs[2].load());
    /* The one event was taken by the wait. */
    ZorvanWaitOnEvent(HANDLE, 1, 20, &nStatus);
    EXPECT_EQ(TIMEOUT, nStatus);

    ZorvanSetEvent(HANDLE, 1, 0, NULL, 0, &nStatus);
    ASSERT_EQ(0, nStatus);
    Pulse();
    // The pulse comes after disabling, so this wait must run out; it also gives a stray callback
    // time to show up before the count is checked again.
    ZorvanWaitOnEvent(HANDLE, 1, 50, &nStatus);
    EXPECT_EQ(TIMEOUT, nStatus);
    EXPECT_EQ(1, g_nCallbacks.load());
}

} // namespace
