/*
 * Escape.cpp - a text from outside as a person is shown it (Escape.h). The
 * text is read as a row of units, each shown whole: a printable byte, a
 * UTF-8 sequence, a kept line break, or one byte as its escape.
 */
#include "Escape.h"

#include <stdio.h>
#include <string.h>

namespace
{

/* "\xHH" */
const size_t ESCAPE_BYTES = 4;
const char SHORTENED[] = "...";
const size_t SHORTENED_BYTES = sizeof SHORTENED - 1;

struct UNIT
{
    size_t nBytes; /* of the text */
    bool bEscaped; /* one byte, shown as \xHH */
};

bool IsWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/* The length of the UTF-8 sequence at p, or 0 where none starts that
   encodes a character once and is not a C1 control: the lead byte and
   the byte after it rule out the overlong forms (C0, C1, E0 80 to E0 9F,
   F0 80 to F0 8F), the surrogates (ED A0 on) and what lies past U+10FFFF
   (F4 90 on, F5 on). */
size_t Utf8Length(const unsigned char *p, size_t nLeft)
{
    unsigned char c = p[0];
    size_t nLength = c >= 0xC2 && c <= 0xDF   ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
    if (nLength == 0 || nLength > nLeft)
        return 0;
    for (size_t n = 1; n < nLength; n++)
        if ((p[n] & 0xC0) != 0x80)
            return 0;
    unsigned char cNext = p[1];
    if ((c == 0xC2 && cNext < 0xA0) || (c == 0xE0 && cNext < 0xA0) ||
        (c == 0xED && cNext >= 0xA0) || (c == 0xF0 && cNext < 0x90) || (c == 0xF4 && cNext >= 0x90))
        return 0;
    return nLength;
}

UNIT NextUnit(const unsigned char *p, size_t nLeft, int nFlags)
{
    unsigned char c = p[0];
    if (c >= 0x20 && c < 0x7F)
        return {1, false};
    if ((nFlags & ESCAPE_BOX) != 0)
    {
        if (c == '\t' || c == '\n')
            return {1, false};
        if (c == '\r' && nLeft > 1 && p[1] == '\n')
            return {2, false};
    }
    if (c >= 0x80)
    {
        if ((nFlags & ESCAPE_HIGH_BYTES_KEPT) != 0)
            return {1, false};
        size_t nLength = Utf8Length(p, nLeft);
        if (nLength != 0)
            return {nLength, false};
    }
    return {1, true};
}

size_t ShownBytes(const UNIT &unit)
{
    return unit.bEscaped ? ESCAPE_BYTES : unit.nBytes;
}

/* Writes the unit at p at pcOut, which has room for it; returns the end. */
char *PutUnit(char *pcOut, const unsigned char *p, const UNIT &unit)
{
    if (!unit.bEscaped)
    {
        memcpy(pcOut, p, unit.nBytes);
        return pcOut + unit.nBytes;
    }
    char szEscape[ESCAPE_BYTES + 1];
    snprintf(szEscape, sizeof szEscape, "\\x%02X", (unsigned)p[0]);
    memcpy(pcOut, szEscape, ESCAPE_BYTES);
    return pcOut + ESCAPE_BYTES;
}

/* Writes the units of p from nFrom to nTo at pcOut; returns the end. */
char *PutUnits(char *pcOut, const unsigned char *p, size_t nFrom, size_t nTo, int nFlags)
{
    for (size_t n = nFrom; n < nTo;)
    {
        UNIT unit = NextUnit(p + n, nTo - n, nFlags);
        pcOut = PutUnit(pcOut, p + n, unit);
        n += unit.nBytes;
    }
    return pcOut;
}

} // namespace

size_t EscapeText(const char *pText, size_t nLength, int nFlags, char *szShown, size_t nSize)
{
    const unsigned char *p = (const unsigned char *)pText;
    if ((nFlags & ESCAPE_PART) == 0)
        while (nLength > 0 && IsWhiteSpace(p[nLength - 1]))
            nLength--;

    size_t nWhole = 0;
    for (size_t n = 0; n < nLength;)
    {
        UNIT unit = NextUnit(p + n, nLength - n, nFlags);
        nWhole += ShownBytes(unit);
        n += unit.nBytes;
    }
    if (szShown == nullptr || nSize == 0)
        return nWhole;

    size_t nRoom = nSize - 1;
    char *pcOut = szShown;
    if (nWhole <= nRoom)
    {
        pcOut = PutUnits(pcOut, p, 0, nLength, nFlags);
        *pcOut = '\0';
        return nWhole;
    }

    /* The start in up to half the room that "..." leaves, the end in the
       rest. */
    size_t nBudget = nRoom > SHORTENED_BYTES ? nRoom - SHORTENED_BYTES : 0;
    size_t nHead = 0, nHeadBytes = 0;
    while (nHead < nLength)
    {
        UNIT unit = NextUnit(p + nHead, nLength - nHead, nFlags);
        if (nHeadBytes + ShownBytes(unit) > nBudget / 2)
            break;
        nHeadBytes += ShownBytes(unit);
        nHead += unit.nBytes;
    }
    size_t nTail = nHead, nTailBytes = nWhole - nHeadBytes;
    while (nTail < nLength && nTailBytes > nBudget - nHeadBytes)
    {
        UNIT unit = NextUnit(p + nTail, nLength - nTail, nFlags);
        nTailBytes -= ShownBytes(unit);
        nTail += unit.nBytes;
    }
    pcOut = PutUnits(pcOut, p, 0, nHead, nFlags);
    size_t nMark = nRoom < SHORTENED_BYTES ? nRoom : SHORTENED_BYTES;
    memcpy(pcOut, SHORTENED, nMark);
    pcOut = PutUnits(pcOut + nMark, p, nTail, nLength, nFlags);
    *pcOut = '\0';
    return nWhole;
}
