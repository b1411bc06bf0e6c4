/*
 * TraceCompare.cpp - reads the calls of a trace and compares two traces
 * by function and inputs (TraceCompare.h).
 */
#include "TraceCompare.h"

#include "Escape.h"

#include <ctype.h>
#include <stdio.h>

#include <algorithm>
#include <sstream>

/* Calls shown before the two part: all of a short common run, else the
   first and last few of it; and after the parting, a few of each side. */
static const size_t SHOWN_ALL_UP_TO = 12;
static const size_t SHOWN_AT_START = 3;
static const size_t SHOWN_BEFORE_PARTING = 5;
static const size_t SHOWN_AFTER_PARTING = 5;

/* The end of a text quoted from nAt (its opening quote): the position of
   the closing quote, past the escapes \" and \\. */
static size_t EndOfQuote(const std::string &sLine, size_t nAt)
{
    for (size_t n = nAt + 1; n < sLine.size(); ++n)
    {
        if (sLine[n] == '\\')
            ++n;
        else if (sLine[n] == '"')
            return n;
    }
    return sLine.size();
}

/* The items of a list "a=1, b=\"x, y\", c=2", split at the commas outside
   quoted texts. */
static std::vector<std::string> SplitItems(const std::string &sList)
{
    std::vector<std::string> vItems;
    size_t nStart = 0;
    for (size_t n = 0; n <= sList.size(); ++n)
    {
        if (n < sList.size() && sList[n] == '"')
        {
            n = EndOfQuote(sList, n);
            continue;
        }
        if (n == sList.size() || sList.compare(n, 2, ", ") == 0)
        {
            if (n > nStart)
                vItems.push_back(sList.substr(nStart, n - nStart));
            nStart = n + 2;
            ++n;
        }
    }
    return vItems;
}

/* The tracing library's suffix, " [at T s, D us]" or " [at T s, answered
   by the tracing library]", goes: the simulated board writes none. */
static std::string WithoutSuffix(const std::string &sLine)
{
    if (sLine.empty() || sLine.back() != ']')
        return sLine;
    size_t nSuffix = sLine.rfind(" [at ");
    return nSuffix == std::string::npos ? sLine : sLine.substr(0, nSuffix);
}

TracedCall CallOfLine(const std::string &sRaw)
{
    TracedCall call{0, WithoutSuffix(sRaw), "", ""};
    const std::string &sLine = call.sCall;
    size_t nOpen = sLine.find('(');
    if (nOpen == std::string::npos || nOpen == 0)
        return call;
    for (size_t n = 0; n < nOpen; ++n)
    {
        char c = sLine[n];
        if (!(isalnum((unsigned char)c) || c == '_'))
            return call;
    }
    size_t nClose = nOpen + 1;
    while (nClose < sLine.size() && sLine[nClose] != ')')
        nClose = sLine[nClose] == '"' ? EndOfQuote(sLine, nClose) + 1 : nClose + 1;
    if (nClose >= sLine.size())
        return call;

    std::string sCall = sLine.substr(0, nOpen + 1);
    std::vector<std::string> vInputs = SplitItems(sLine.substr(nOpen + 1, nClose - nOpen - 1));
    for (size_t n = 0; n < vInputs.size(); ++n)
    {
        /* Each library numbers its handles its own way. */
        sCall +=
            (n ? ", " : "") + (vInputs[n].rfind("nHandle=", 0) == 0 ? "nHandle=H" : vInputs[n]);
    }
    sCall += ")";

    std::string sStatus, sAnswer;
    if (sLine.compare(nClose + 1, 4, " -> ") == 0)
    {
        sAnswer = sLine.substr(nClose + 5);
        std::vector<std::string> vOutputs = SplitItems(sAnswer);
        if (!vOutputs.empty() && (vOutputs.back().rfind("nStatus=", 0) == 0 ||
                                  vOutputs.back().rfind("pnStatus=", 0) == 0))
            sStatus = vOutputs.back();
    }
    call.sCall = sCall;
    call.sStatus = sStatus;
    call.sAnswer = sAnswer;
    return call;
}

std::vector<TracedCall> ReadTracedCalls(const std::string &sText)
{
    std::vector<TracedCall> vCalls;
    std::istringstream in(sText);
    std::string sLine;
    int nLine = 0;
    while (std::getline(in, sLine))
    {
        ++nLine;
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        /* The tracing library's own lines and the callbacks it saw: the
           simulated board's trace has neither. */
        if (sLine.empty() || sLine.rfind("# ", 0) == 0 || sLine.rfind("Callback(", 0) == 0)
            continue;
        TracedCall call = CallOfLine(sLine);
        call.nLine = nLine;
        vCalls.push_back(call);
    }
    return vCalls;
}

size_t SameCalls(const std::vector<TracedCall> &vBoard, const std::vector<TracedCall> &vSimulated)
{
    size_t n = 0;
    while (n < vBoard.size() && n < vSimulated.size() && vBoard[n].sCall == vSimulated[n].sCall)
        ++n;
    return n;
}

/* A trace is a file from outside: what it holds reaches the terminal
   with its control bytes escaped. */
static std::string Shown(const std::string &sText)
{
    return EscapedText(sText, ESCAPE_LINE | ESCAPE_PART);
}

static std::string Number(size_t n)
{
    char sz[32];
    snprintf(sz, sizeof sz, "%6zu  ", n);
    return sz;
}

static std::string Calls(size_t n)
{
    return std::to_string(n) + (n == 1 ? " call" : " calls");
}

/* A call both traces share, with the two statuses when they differ. */
static void ShowShared(std::ostringstream &out, size_t n, const TracedCall &board,
                       const TracedCall &simulated)
{
    out << Number(n + 1) << Shown(board.sCall);
    if (board.sStatus != simulated.sStatus)
        out << "   status: board " << (board.sStatus.empty() ? "none" : Shown(board.sStatus))
            << ", simulated " << (simulated.sStatus.empty() ? "none" : Shown(simulated.sStatus));
    out << "\n";
}

static void ShowSide(std::ostringstream &out, bool bFirst, size_t n, const char *szSide,
                     const std::vector<TracedCall> &vCalls)
{
    out << (bFirst ? Number(n + 1) : std::string(8, ' ')) << szSide;
    if (n < vCalls.size())
        out << Shown(vCalls[n].sCall) << (vCalls[n].sAnswer.empty() ? "" : " -> ")
            << Shown(vCalls[n].sAnswer) << "\n";
    else
        out << "(no more calls)\n";
}

std::string CompareReport(const std::string &sBoardName, const std::vector<TracedCall> &vBoard,
                          const std::string &sSimulatedName,
                          const std::vector<TracedCall> &vSimulated)
{
    std::ostringstream out;
    size_t nSame = SameCalls(vBoard, vSimulated);
    bool bParted = nSame < vBoard.size() || nSame < vSimulated.size();
    out << "board:            " << Shown(sBoardName) << ", " << Calls(vBoard.size()) << "\n"
        << "simulated board:  " << Shown(sSimulatedName) << ", " << Calls(vSimulated.size()) << "\n"
        << "compared by function and inputs, handles as H:\n";

    for (size_t n = 0; n < nSame; ++n)
    {
        bool bShown =
            nSame <= SHOWN_ALL_UP_TO || n < SHOWN_AT_START || n + SHOWN_BEFORE_PARTING >= nSame;
        if (bShown)
            ShowShared(out, n, vBoard[n], vSimulated[n]);
        else if (n == SHOWN_AT_START)
            out << "        ... calls " << SHOWN_AT_START + 1 << " to "
                << nSame - SHOWN_BEFORE_PARTING << " the same\n";
    }
    if (!bParted)
    {
        out << "The same " << Calls(nSame) << " in the same order.\n";
        return out.str();
    }

    out << "The two part at call " << nSame + 1 << ":\n";
    /* What each side answered just before often tells why. */
    if (nSame > 0)
    {
        ShowSide(out, true, nSame - 1, "board:      ", vBoard);
        ShowSide(out, false, nSame - 1, "simulated:  ", vSimulated);
    }
    size_t nLongest = std::max(vBoard.size(), vSimulated.size());
    size_t nShownTo = std::min(nLongest, nSame + SHOWN_AFTER_PARTING);
    for (size_t n = nSame; n < nShownTo; ++n)
    {
        bool bBoard = n < vBoard.size() || n == nSame;
        bool bSimulated = n < vSimulated.size() || n == nSame;
        if (bBoard)
            ShowSide(out, true, n, "board:      ", vBoard);
        if (bSimulated)
            ShowSide(out, !bBoard, n, "simulated:  ", vSimulated);
    }
    if (vBoard.size() > nShownTo)
        out << "        ... " << Calls(vBoard.size() - nShownTo) << " more on the board\n";
    if (vSimulated.size() > nShownTo)
        out << "        ... " << Calls(vSimulated.size() - nShownTo)
            << " more on the simulated board\n";
    return out.str();
}
