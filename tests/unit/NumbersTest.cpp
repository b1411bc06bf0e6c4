/*
 * NumbersTest.cpp - the command line's number readers at the edges of
 * their ranges and forms; the end-to-end tables show the refusals that
 * follow from them.
 */
#include <gtest/gtest.h>

#include <stdint.h>

#include "Numbers.h"

namespace
{

// One row of a reader's table: the text, the result expected and the value expected. Refusal rows
// carry 0 in nValue only as a filler, since ExpectRead compares with 77 there.
struct NumberCase
{
    const char *szText;
    NUMBER_RESULT result;
    int64_t nValue; /* when NUMBER_OK */
};

// T is deduced from the reader's out-parameter, so one check serves readers that store different
// integer types.
template <typename T>
void ExpectRead(NUMBER_RESULT (*pfnParse)(const char *, T *), const NumberCase &c)
{
    /* A refusal leaves the value as it was. */
    T value = (T)77;
    // EXPECT, not ASSERT, lets the rows after a failing one still run; the text names the row.
    EXPECT_EQ(pfnParse(c.szText, &value), c.result) << c.szText;
    // int64_t holds both INT32_MIN and 4294967295 without change of sign. No accepted row expects
    // 77, so a reader that reports NUMBER_OK but stores nothing fails too.
    EXPECT_EQ((int64_t)value, c.result == NUMBER_OK ? c.nValue : 77) << c.szText;
}

TEST(Numbers, Offsets)
{
    // Hexadecimal is taken as a 32-bit pattern: 0xFFFFFFFF becomes -1 and 0x80000000 INT32_MIN,
    // leading zeros not counting. Too many digits are out of range, not malformed.
    for (const NumberCase &c : std::vector<NumberCase>{
             {"0", NUMBER_OK, 0},
             {"0x00000000FFFFFFFF", NUMBER_OK, -1},
             {"0x80000000", NUMBER_OK, INT32_MIN},
             {"-0", NUMBER_OK, 0},
             {"99999999999999999999999999", NUMBER_OUT_OF_RANGE, 0},
             {"-99999999999999999999999999", NUMBER_OUT_OF_RANGE, 0},
             {"0x1FFFFFFFFFFFFFFFFFFFF", NUMBER_OUT_OF_RANGE, 0},
             {"-0x1", NUMBER_MALFORMED, 0},
             {"+", NUMBER_MALFORMED, 0},
             {"  ", NUMBER_MALFORMED, 0},
             {"0xg", NUMBER_MALFORMED, 0},
             {"1e3", NUMBER_MALFORMED, 0},
         })
        ExpectRead(ParseOffset, c);
}

TEST(Numbers, RoutingValues)
{
    // 0xFF is the last value accepted and 0x100 the first refused. -1 is well formed, hence out of
    // range, while -0 is simply 0.
    for (const NumberCase &c : std::vector<NumberCase>{
             {"0xFF", NUMBER_OK, 255},
             {"+5", NUMBER_OK, 5},
             {"-0", NUMBER_OK, 0},
             {"0x100", NUMBER_OUT_OF_RANGE, 0},
             {"-1", NUMBER_OUT_OF_RANGE, 0},
         })
        ExpectRead(ParseRouting, c);
}

TEST(Numbers, ByteCounts)
{
    // 0x100000000 is 2^32, which would become 0 if cut to 32 bits. 4 is accepted and 3 refused.
    for (const NumberCase &c : std::vector<NumberCase>{
             {"4", NUMBER_OK, 4},
             {"00004", NUMBER_OK, 4},
             {"4294967295", NUMBER_OK, 4294967295},
             {"0xFFFFFFFF", NUMBER_OK, 4294967295},
             {"0x100000000", NUMBER_OUT_OF_RANGE, 0},
             {"0x3", NUMBER_OUT_OF_RANGE, 0},
             {"-4294967295", NUMBER_OUT_OF_RANGE, 0},
         })
        ExpectRead(ParseByteCount, c);
}

TEST(Numbers, SizesWithTheirPowersOf1024)
{
    // The range applies to the product: 3G is 3 * 2^30 = 3221225472 and fits, 4G is 2^32, one too
    // many. 99999999999999G would overflow even 64 bits when multiplied. The suffix must follow
    // the digits directly and end the number.
    for (const NumberCase &c : std::vector<NumberCase>{
             {"4", NUMBER_OK, 4},
             {"4K", NUMBER_OK, 4096},
             {" 64k\t", NUMBER_OK, 65536},
             {"+1M", NUMBER_OK, 1048576},
             {"0x10m", NUMBER_OK, 16777216},
             {"3G", NUMBER_OK, 3221225472},
             {"4294967295", NUMBER_OK, 4294967295},
             {"4G", NUMBER_OUT_OF_RANGE, 0},
             {"99999999999999G", NUMBER_OUT_OF_RANGE, 0},
             {"-1K", NUMBER_OUT_OF_RANGE, 0},
             {"0K", NUMBER_OUT_OF_RANGE, 0},
             {"K", NUMBER_MALFORMED, 0},
             {"1 K", NUMBER_MALFORMED, 0},
             {"1KB", NUMBER_MALFORMED, 0},
             {"1T", NUMBER_MALFORMED, 0},
             {"1KK", NUMBER_MALFORMED, 0},
         })
        ExpectRead(ParseSize, c);
    /* A byte count takes no suffix. */
    uint32_t dwSize = 77;
    EXPECT_EQ(ParseByteCount("4K", &dwSize), NUMBER_MALFORMED);
}

TEST(Numbers, Slots)
{
    // A leading 0 means octal: 077777 is 32767, 0100000 is 32768. In bus:device.function the bus
    // is the high byte, so 7f:1f gives 0x7f1f, while ff:1f would give 0xff1f, above 0x7FFF. A
    // nonzero domain or function is well formed but not openable.
    for (const NumberCase &c : std::vector<NumberCase>{
             {"0x7FFF", NUMBER_OK, 32767},
             {"077777", NUMBER_OK, 32767},
             {"00", NUMBER_OK, 0},
             {"-0x0", NUMBER_OK, 0},
             {"0000:7f:1f.0", NUMBER_OK, 0x7f1f},
             {"00:00.0", NUMBER_OK, 0},
             {"0x8000", NUMBER_OUT_OF_RANGE, 0},
             {"0100000", NUMBER_OUT_OF_RANGE, 0},
             {"-1", NUMBER_OUT_OF_RANGE, 0},
             {"ff:1f.0", NUMBER_OUT_OF_RANGE, 0},
             {"0000:06:0c.7", NUMBER_NOT_OPENABLE, 0},
             {"ffff:06:0c.0", NUMBER_NOT_OPENABLE, 0},
             {"06:0c.0.0", NUMBER_MALFORMED, 0},
             {"0:00.0", NUMBER_MALFORMED, 0},
             {"06 :0c.0", NUMBER_MALFORMED, 0},
             {"00000:06:0c.0", NUMBER_MALFORMED, 0},
             {"0x-5", NUMBER_MALFORMED, 0},
             {"--5", NUMBER_MALFORMED, 0},
         })
        ExpectRead(ParseSlot, c);
}

/* The parameters' forms in a range of the caller's, as wide as the
   simulated board's call numbers (1 to 2^62): a long number saturates
   above the range instead of wrapping into it. */
TEST(Numbers, IntegersInARangeOfTheCallers)
{
    // Binds the range so that the signature fits ExpectRead. It must capture nothing: the unary
    // plus below turns it into the plain function pointer from which T is deduced.
    auto parse = [](const char *szText, int64_t *pnValue)
    { return ParseInteger(szText, 1, INT64_C(1) << 62, pnValue); };
    // 18446744073709551617 is 2^64 + 1 and would wrap to 1, inside the range; so would
    // -18446744073709551615. A sign is accepted before decimal digits but not before 0x.
    for (const NumberCase &c : std::vector<NumberCase>{
             {"4611686018427387904", NUMBER_OK, INT64_C(1) << 62},
             {"0x4000000000000000", NUMBER_OK, INT64_C(1) << 62},
             {" +1\t", NUMBER_OK, 1},
             {"4611686018427387905", NUMBER_OUT_OF_RANGE, 0},
             {"18446744073709551617", NUMBER_OUT_OF_RANGE, 0},
             {"0x10000000000000001", NUMBER_OUT_OF_RANGE, 0},
             {"-18446744073709551615", NUMBER_OUT_OF_RANGE, 0},
             {"0", NUMBER_OUT_OF_RANGE, 0},
             {"+0x1", NUMBER_MALFORMED, 0},
             {"-0x1", NUMBER_MALFORMED, 0},
             {"0x", NUMBER_MALFORMED, 0},
             {"1 2", NUMBER_MALFORMED, 0},
         })
        ExpectRead(+parse, c);
}

} // namespace
