/*
 * Warnings.cpp - composing and writing the warning lines. A name (a path,
 * a variable's value) may be as long as the host allows, so a line is
 * shortened where the names are, never where the reason is: a warning
 * that lost its reason would tell the user nothing.
 */
#include "Warnings.h"

#include <stdio.h>

#include <algorithm>

#include "SimPlatform.h"

namespace zsim
{

/* The length of the UTF-8 sequence at s[n], 0 when none starts there or
   when it is a C1 control (U+0080 to U+009F), which a terminal may obey. */
static size_t Utf8Length(const std::string &s, size_t n)
{
    unsigned char c = (unsigned char)s[n];
    size_t nLength = c >= 0xc2 && c <= 0xdf   ? 2
                     : c >= 0xe0 && c <= 0xef ? 3
                     : c >= 0xf0 && c <= 0xf4 ? 4
                                              : 0;
    if (nLength == 0 || n + nLength > s.size())
        return 0;
    for (size_t k = 1; k < nLength; k++)
        if (((unsigned char)s[n + k] & 0xc0) != 0x80)
            return 0;
    unsigned char cNext = (unsigned char)s[n + 1];
    if ((c == 0xc2 && cNext < 0xa0) || (c == 0xe0 && cNext < 0xa0) ||
        (c == 0xed && cNext >= 0xa0) || (c == 0xf0 && cNext < 0x90) || (c == 0xf4 && cNext >= 0x90))
        return 0;
    return nLength;
}

/* s as shown, one entry per character: a printable byte, a whole UTF-8
   sequence or an escape. */
static std::vector<std::string> Characters(const std::string &s)
{
    std::vector<std::string> v;
    for (size_t n = 0; n < s.size();)
    {
        unsigned char c = (unsigned char)s[n];
        size_t nLength = c >= 0x20 && c < 0x7f ? 1 : Utf8Length(s, n);
        if (nLength == 0)
        {
            char szEscape[8];
            snprintf(szEscape, sizeof szEscape, "\\x%02x", c);
            v.push_back(szEscape);
            nLength = 1;
        }
        else
            v.push_back(s.substr(n, nLength));
        n += nLength;
    }
    return v;
}

static std::string Joined(const std::vector<std::string> &v, size_t nBegin, size_t nEnd)
{
    std::string s;
    for (size_t n = nBegin; n < nEnd; n++)
        s += v[n];
    return s;
}

static size_t Bytes(const std::vector<std::string> &v)
{
    size_t nBytes = 0;
    for (const std::string &s : v)
        nBytes += s.size();
    return nBytes;
}

/* The name in at most nMax bytes: its start and its end around "...". */
static std::string Shortened(const std::vector<std::string> &vName, size_t nMax)
{
    if (Bytes(vName) <= nMax)
        return Joined(vName, 0, vName.size());
    size_t nRoom = nMax > 3 ? nMax - 3 : 0, nHead = 0, nHeadBytes = 0;
    while (nHead < vName.size() && nHeadBytes + vName[nHead].size() <= nRoom / 2)
        nHeadBytes += vName[nHead++].size();
    size_t nTail = vName.size(), nTailBytes = 0;
    while (nTail > nHead && nHeadBytes + nTailBytes + vName[nTail - 1].size() <= nRoom)
        nTailBytes += vName[--nTail].size();
    return Joined(vName, 0, nHead) + "..." + Joined(vName, nTail, vName.size());
}

std::string WarningLine(const char *szPrefix, const char *szFormat,
                        const std::vector<std::string> &vArgs)
{
    /* Pieces in order: texts whole, names as characters to shorten. */
    struct Piece
    {
        std::string sText;
        bool bName = false;
        std::vector<std::string> vName;
    };
    std::vector<Piece> vPieces(1);
    vPieces[0].sText = szPrefix;
    size_t nArg = 0;
    for (const char *p = szFormat; *p; p++)
    {
        if (p[0] == '%' && p[1] == 't' && nArg < vArgs.size())
            vPieces.back().sText += vArgs[nArg++];
        else if (p[0] == '%' && p[1] == 's' && nArg < vArgs.size())
        {
            Piece piece;
            piece.bName = true;
            piece.vName = Characters(vArgs[nArg++]);
            vPieces.push_back(piece);
            vPieces.push_back(Piece());
        }
        else
        {
            vPieces.back().sText += *p;
            continue;
        }
        p++;
    }

    size_t nFixed = 1, nNames = 0, nLongest = 0;
    for (Piece &piece : vPieces)
        if (piece.bName)
        {
            size_t nBytes = Bytes(piece.vName);
            nNames += nBytes;
            nLongest = std::max(nLongest, nBytes);
        }
        else
        {
            std::vector<std::string> vText = Characters(piece.sText);
            piece.sText = Joined(vText, 0, vText.size());
            nFixed += piece.sText.size();
        }
    /* The largest share for each name that keeps the line within bounds. */
    size_t nShare = nLongest;
    if (nFixed + nNames > WARNING_LINE_BYTES)
    {
        size_t nBudget = WARNING_LINE_BYTES > nFixed ? WARNING_LINE_BYTES - nFixed : 0;
        size_t nLow = 3, nHigh = nLongest;
        while (nLow < nHigh)
        {
            size_t nMid = (nLow + nHigh + 1) / 2, nUsed = 0;
            for (const Piece &piece : vPieces)
                if (piece.bName)
                    nUsed += std::min(Bytes(piece.vName), nMid);
            if (nUsed <= nBudget)
                nLow = nMid;
            else
                nHigh = nMid - 1;
        }
        nShare = nLow;
    }
    std::string sLine;
    for (const Piece &piece : vPieces)
        sLine += piece.bName ? Shortened(piece.vName, nShare) : piece.sText;
    if (sLine.size() >= WARNING_LINE_BYTES)
        sLine.resize(WARNING_LINE_BYTES - 1);
    return sLine + "\n";
}

void WriteWarningLine(const std::string &sLine)
{
    WriteStandardError(sLine.data(), sLine.size());
}

} // namespace zsim
