/*
 * Warnings.cpp - composing and writing the warning lines. A name (a path,
 * a variable's value) may be as long as the host allows, so a line is
 * shortened where the names are, never where the reason is: a warning
 * that lost its reason would tell the user nothing.
 */
#include "Warnings.h"

#include <algorithm>

#include "Escape.h"
#include "SimPlatform.h"

namespace zsim
{

/* A piece of a warning as shown: every piece is a part of the line, so
   white space at its end stays, escaped. */
static const int WARNING_ESCAPE = ESCAPE_LINE | ESCAPE_PART;

std::string WarningLine(const char *szPrefix, const char *szFormat,
                        const std::vector<std::string> &vArgs)
{
    /* Pieces in order: texts whole, names to shorten. */
    struct Piece
    {
        std::string sText;
        bool bName = false;
        std::string sName;
        size_t nBytes = 0; /* of the name as shown whole */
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
            piece.sName = vArgs[nArg++];
            piece.nBytes =
                EscapeText(piece.sName.data(), piece.sName.size(), WARNING_ESCAPE, nullptr, 0);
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
            nNames += piece.nBytes;
            nLongest = std::max(nLongest, piece.nBytes);
        }
        else
        {
            piece.sText = EscapedText(piece.sText, WARNING_ESCAPE);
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
                    nUsed += std::min(piece.nBytes, nMid);
            if (nUsed <= nBudget)
                nLow = nMid;
            else
                nHigh = nMid - 1;
        }
        nShare = nLow;
    }
    std::string sLine;
    for (const Piece &piece : vPieces)
        sLine += piece.bName ? EscapedText(piece.sName, WARNING_ESCAPE, nShare) : piece.sText;
    if (sLine.size() >= WARNING_LINE_BYTES)
        sLine.resize(WARNING_LINE_BYTES - 1);
    return sLine + "\n";
}

void WriteWarningLine(const std::string &sLine)
{
    WriteStandardError(sLine.data(), sLine.size());
}

} // namespace zsim
