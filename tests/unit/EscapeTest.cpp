/*
 * EscapeTest.cpp - how a text from outside is shown (lib/escape/): a
 * table of texts and how each is shown in each mode, the cut points of a
 * text with no room, and, over many generated texts, that nothing shown
 * can act on a terminal and that no shortening cuts a character.
 */
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdint.h>

#include <random>
#include <string>

#include "CaseTable.h"
#include "Escape.h"

namespace
{

/* With no limit, the room of a text as long as it is ever shown. */
const size_t WHOLE = 0;

struct Shown : NamedRow
{
    std::string sText;
    int nFlags;
    size_t nSize; /* WHOLE: room for the whole */
    std::string sShown;
};

std::string Escaped(const std::string &sText, int nFlags, size_t nSize, size_t *pnWhole = nullptr)
{
    if (nSize == WHOLE)
        nSize = 4 * sText.size() + 1;
    std::string sBuffer(nSize + 8, '#');
    size_t nWhole = EscapeText(sText.data(), sText.size(), nFlags, &sBuffer[0], nSize);
    if (pnWhole)
        *pnWhole = nWhole;
    EXPECT_EQ(sBuffer.substr(nSize), std::string(8, '#')) << "written past its size";
    return sBuffer.c_str();
}

using ShownTexts = RowsOf<::testing::Test, Shown>;

TEST_P(ShownTexts, AreShownAsTheRulesSay)
{
    const Shown &row = GetParam();
    size_t nWhole = 0;
    EXPECT_EQ(Escaped(row.sText, row.nFlags, row.nSize, &nWhole), row.sShown);
    if (row.nSize == WHOLE)
    {
        EXPECT_EQ(nWhole, row.sShown.size()) << "the length of the whole as shown";
    }
}

const int LINE = ESCAPE_LINE;
const int BOX = ESCAPE_BOX;
const int PART = ESCAPE_PART;
const int KEPT = ESCAPE_HIGH_BYTES_KEPT;

INSTANTIATE_TEST_SUITE_P(
    Table, ShownTexts,
    ::testing::Values(
        Shown{"PrintableAscii", "Load done: 100% ~ {x}", LINE, WHOLE, "Load done: 100% ~ {x}"},
        Shown{"Utf8OfEachLength", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 \xC2\xA0", LINE, WHOLE,
              "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80 \xC2\xA0"},
        Shown{"TitleSequence", "e\x1B]0;pwned\x07.svf", BOX, WHOLE, "e\\x1B]0;pwned\\x07.svf"},
        Shown{"ClearScreen", "\x1B[2Jgone", LINE, WHOLE, "\\x1B[2Jgone"},
        Shown{"NulAndDel", std::string("a\0b\x7F", 4), LINE, WHOLE, "a\\x00b\\x7F"},
        Shown{"C1Controls",
              "\xC2\x9B"
              "31m \xC2\x85 \xC2\x80",
              BOX, WHOLE, "\\xC2\\x9B31m \\xC2\\x85 \\xC2\\x80"},
        Shown{"Overlong", "\xC0\xAF \xC1\xBF \xE0\x80\xAF \xF0\x80\x80\xAF", LINE, WHOLE,
              "\\xC0\\xAF \\xC1\\xBF \\xE0\\x80\\xAF \\xF0\\x80\\x80\\xAF"},
        Shown{"Surrogates", "\xED\xA0\x80 \xED\x9F\xBF", LINE, WHOLE,
              "\\xED\\xA0\\x80 \xED\x9F\xBF"},
        Shown{"PastU10FFFF", "\xF4\x90\x80\x80 \xF5\x80\x80\x80 \xF4\x8F\xBF\xBF", LINE, WHOLE,
              "\\xF4\\x90\\x80\\x80 \\xF5\\x80\\x80\\x80 \xF4\x8F\xBF\xBF"},
        Shown{"StrayAndCutOff", "\x80x\xFF ab\xE6\x97", LINE, WHOLE, "\\x80x\\xFF ab\\xE6\\x97"},
        Shown{"TrailingCrLfDropped", "Odd library error -13\r\n", BOX, WHOLE,
              "Odd library error -13"},
        Shown{"TrailingWhiteSpaceOfEveryKind", "x \t\v\f\r\n \n", LINE, WHOLE, "x"},
        Shown{"BlankIsEmpty", " \t\r\n ", BOX, WHOLE, ""},
        Shown{"BoxKeepsTabsAndLineBreaks", "one\ttwo\nthree\r\nfour", BOX, WHOLE,
              "one\ttwo\nthree\r\nfour"},
        Shown{"LineEscapesThem", "one\ttwo\nthree\r\nfour", LINE, WHOLE,
              "one\\x09two\\x0Athree\\x0D\\x0Afour"},
        Shown{"LoneCrInABox", "50%\rdone\n\r", BOX, WHOLE, "50%\\x0Ddone"},
        Shown{"PartKeepsItsEnd", "name \t", LINE | PART, WHOLE, "name \\x09"},
        Shown{"PartInABox", "name \r\n", BOX | PART, WHOLE, "name \r\n"},
        Shown{"HighBytesKept", "Temp\xE9rature \x85 \xC2\x9B \x1B[0m\r\n", BOX | KEPT, WHOLE,
              "Temp\xE9rature \x85 \xC2\x9B \\x1B[0m"},
        Shown{"CutInTheMiddle", "0123456789", LINE, 8, "01...89"},
        Shown{"CutAtEscapes", "\x01\x02\x03\x04", LINE, 12, "\\x01...\\x04"},
        Shown{"NoRoomForAHeadEscape", "\x01\x02\x03\x04", LINE, 11, "...\\x04"},
        Shown{"CutAtUtf8",
              "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", LINE, 11,
              "\xE6\x97\xA5...\xE8\xAA\x9E"},
        Shown{"CutKeepsCrLfWhole", "ab\r\ncd\r\nef", BOX, 10, "ab...\r\nef"},
        Shown{"RoomForPartOfTheMark", "0123456789", LINE, 3, ".."},
        Shown{"RoomForTheNulAlone", "0123456789", LINE, 1, ""},
        Shown{"FitsExactly", "0123456789", LINE, 11, "0123456789"}),
    RowName<Shown>);

TEST(Escape, SizeZeroGivesTheLengthAndWritesNothing)
{
    const std::string sText = "a\x1B"
                              "b\xC3\xA9 \r\n";
    EXPECT_EQ(EscapeText(sText.data(), sText.size(), ESCAPE_LINE, nullptr, 0), 8u);
    char c = '#';
    EXPECT_EQ(EscapeText(sText.data(), sText.size(), ESCAPE_LINE, &c, 0), 8u);
    EXPECT_EQ(c, '#');
    EXPECT_EQ(EscapedText(sText, ESCAPE_LINE), "a\\x1Bb\xC3\xA9");
    EXPECT_EQ(EscapedText("0123456789", ESCAPE_LINE, 7), "01...89");
}

/* Whether s is valid UTF-8 without any control byte or C1 control, every
   backslash the start of an escape \xHH: nothing in it acts on a
   terminal, nothing is cut in two. With bBox, tabs and line breaks may
   stand in it. */
::testing::AssertionResult IsSafe(const std::string &s, bool bBox)
{
    for (size_t n = 0; n < s.size();)
    {
        unsigned char c = (unsigned char)s[n];
        if (c == '\\')
        {
            if (n + 3 >= s.size() || s[n + 1] != 'x' || !isxdigit((unsigned char)s[n + 2]) ||
                !isxdigit((unsigned char)s[n + 3]) || islower((unsigned char)s[n + 2]) ||
                islower((unsigned char)s[n + 3]))
                return ::testing::AssertionFailure() << "a cut escape at " << n;
            n += 4;
            continue;
        }
        if (bBox && (c == '\t' || c == '\n'))
        {
            n++;
            continue;
        }
        if (bBox && c == '\r' && n + 1 < s.size() && s[n + 1] == '\n')
        {
            n += 2;
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            return ::testing::AssertionFailure() << "control byte " << (int)c << " at " << n;
        if (c < 0x80)
        {
            n++;
            continue;
        }
        size_t nLength = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (c < 0xC2 || c > 0xF4 || n + nLength > s.size())
            return ::testing::AssertionFailure() << "no UTF-8 at " << n;
        uint32_t dwCode = c & (0x7F >> nLength);
        for (size_t k = 1; k < nLength; k++)
        {
            if (((unsigned char)s[n + k] & 0xC0) != 0x80)
                return ::testing::AssertionFailure() << "a cut UTF-8 sequence at " << n;
            dwCode = dwCode << 6 | ((unsigned char)s[n + k] & 0x3F);
        }
        const uint32_t adwLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (dwCode < adwLeast[nLength] || dwCode > 0x10FFFF ||
            (dwCode >= 0xD800 && dwCode <= 0xDFFF))
            return ::testing::AssertionFailure() << "no character at " << n;
        if (dwCode <= 0x9F)
            return ::testing::AssertionFailure() << "C1 control at " << n;
        n += nLength;
    }
    return ::testing::AssertionSuccess();
}

/* Texts of the bytes that matter, in every order a fixed seed gives:
   none of what is shown acts on a terminal; shown again it stays as it
   is; and at every size it is the whole, or its start and its end around
   "..." within the size, never a character cut in two. */
TEST(Escape, GeneratedTextsAreSafeAtEverySize)
{
    const unsigned char abBytes[] = {'a',  ' ',  '\t', '\n', '\r', 0x00, 0x07, 0x1B, '[',
                                     0x7F, 0x80, 0x9B, 0xA0, 0xBF, 0xC2, 0xC3, 0xE0, 0xE6,
                                     0xED, 0xF0, 0xF4, 0xF5, 0xFF, 0x97, 0xA5, 0x90};
    std::mt19937 random(25);
    std::uniform_int_distribution<size_t> length(0, 24), byte(0, sizeof abBytes - 1);
    for (int nText = 0; nText < 4000; nText++)
    {
        std::string sText(length(random), '\0');
        for (char &c : sText)
            c = (char)abBytes[byte(random)];
        for (int nFlags : {LINE, BOX, LINE | PART, BOX | PART})
        {
            bool bBox = (nFlags & BOX) != 0;
            std::string sWhole = EscapedText(sText, nFlags);
            ASSERT_TRUE(IsSafe(sWhole, bBox)) << ::testing::PrintToString(sText);
            ASSERT_EQ(EscapedText(sWhole, nFlags), sWhole) << ::testing::PrintToString(sText);
            if ((nFlags & PART) == 0 && !sWhole.empty())
            {
                ASSERT_FALSE(isspace((unsigned char)sWhole.back()));
            }
            /* Room for "..." at least (the table has the smaller sizes). */
            for (size_t nSize = 4; nSize <= sWhole.size(); nSize++)
            {
                std::string sShown = Escaped(sText, nFlags, nSize);
                ASSERT_LE(sShown.size(), nSize - 1);
                size_t nMark = sShown.find("...");
                ASSERT_NE(nMark, std::string::npos) << "shortened, and marked";
                std::string sHead = sShown.substr(0, nMark), sTail = sShown.substr(nMark + 3);
                ASSERT_EQ(sWhole.compare(0, sHead.size(), sHead), 0) << "the whole's start";
                ASSERT_EQ(sWhole.compare(sWhole.size() - sTail.size(), sTail.size(), sTail), 0)
                    << "the whole's end";
                ASSERT_TRUE(IsSafe(sHead, bBox) && IsSafe(sTail, bBox))
                    << ::testing::PrintToString(sText) << " at size " << nSize;
                /* Shortened no more than needed: the end takes what
                   the start leaves, up to less than one unit of 4 bytes. */
                ASSERT_GE(sShown.size() + 3, nSize - 1) << ::testing::PrintToString(sText);
            }
        }
    }
}

} // namespace
