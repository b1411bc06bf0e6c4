/*
 * Calls.cpp - reads the calls of a trace line and matches them with the
 * expected ones.
 */
#include "Calls.h"

#include <algorithm>
#include <sstream>

std::string CallName(const std::string &sLine)
{
    return sLine.substr(0, sLine.find('('));
}

std::vector<std::string> CallNames(const std::vector<std::string> &asLines)
{
    std::vector<std::string> asNames;
    for (const std::string &sLine : asLines)
        asNames.push_back(CallName(sLine));
    return asNames;
}

std::vector<std::string> CallArgs(const std::string &sLine, const std::string &sArg)
{
    std::vector<std::string> asValues;
    bool bQuoted = false;
    for (size_t n = 0; n < sLine.size(); ++n)
    {
        char c = sLine[n];
        if (bQuoted)
        {
            if (c == '\\')
                ++n;
            else if (c == '"')
                bQuoted = false;
            continue;
        }
        if (c == '"')
        {
            bQuoted = true;
            continue;
        }
        if (c != '(' && c != ' ')
            continue;
        if (sLine.compare(n + 1, sArg.size(), sArg) != 0 || n + 1 + sArg.size() >= sLine.size() ||
            sLine[n + 1 + sArg.size()] != '=')
            continue;
        size_t nStart = n + 2 + sArg.size();
        size_t nEnd = nStart;
        bool bInText = false;
        for (; nEnd < sLine.size(); ++nEnd)
        {
            char d = sLine[nEnd];
            if (bInText)
            {
                if (d == '\\')
                    ++nEnd;
                else if (d == '"')
                    bInText = false;
            }
            else if (d == '"')
                bInText = true;
            else if (d == ')' || d == ',')
                break;
        }
        asValues.push_back(sLine.substr(nStart, nEnd - nStart));
        n = nEnd - 1;
    }
    return asValues;
}

std::string CallArg(const std::string &sLine, const std::string &sArg, bool *pbFound)
{
    std::vector<std::string> asValues = CallArgs(sLine, sArg);
    if (pbFound)
        *pbFound = !asValues.empty();
    return asValues.empty() ? std::string() : asValues.back();
}

std::string MatchCalls(const std::vector<std::string> &asLines,
                       const std::vector<ExpectedCall> &asExpected)
{
    std::ostringstream why;
    for (size_t n = 0; n < asExpected.size(); ++n)
    {
        std::istringstream words(asExpected[n]);
        std::string sName;
        words >> sName;
        if (n >= asLines.size())
        {
            why << "call " << n << ": expected " << asExpected[n] << ", but the trace ends";
            return why.str();
        }
        const std::string &sLine = asLines[n];
        if (CallName(sLine) != sName)
        {
            why << "call " << n << ": expected " << asExpected[n] << ", got " << sLine;
            return why.str();
        }
        std::string sPair;
        while (words >> sPair)
        {
            size_t nEqual = sPair.find('=');
            std::string sArg = sPair.substr(0, nEqual);
            std::string sValue = sPair.substr(nEqual + 1);
            std::vector<std::string> asGot = CallArgs(sLine, sArg);
            if (std::find(asGot.begin(), asGot.end(), sValue) == asGot.end())
            {
                why << "call " << n << ": expected " << sArg << "=" << sValue << " in " << sLine;
                return why.str();
            }
        }
    }
    if (asLines.size() > asExpected.size())
        why << "unexpected further call " << asExpected.size() << ": "
            << asLines[asExpected.size()];
    return why.str();
}
