/*
 * Settings.cpp - reading the ZORVAN_SIM_* variables (Settings.h).
 */
#include "Settings.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "Escape.h"
#include "Warnings.h"

namespace zsim
{

std::string Trim(const std::string &s)
{
    size_t nBegin = s.find_first_not_of(" \t");
    if (nBegin == std::string::npos)
        return std::string();
    size_t nEnd = s.find_last_not_of(" \t");
    return s.substr(nBegin, nEnd - nBegin + 1);
}

std::vector<std::string> Split(const std::string &s, char cSeparator)
{
    std::vector<std::string> v;
    size_t nStart = 0;
    for (;;)
    {
        size_t nAt = s.find(cSeparator, nStart);
        v.push_back(Trim(s.substr(nStart, nAt == std::string::npos ? nAt : nAt - nStart)));
        if (nAt == std::string::npos)
            return v;
        nStart = nAt + 1;
    }
}

/* Decimal, or hexadecimal with 0x; the whole text must be the number. */
bool ParseInteger(const std::string &sText, long long llMin, long long llMax, long long *pllValue)
{
    std::string s = Trim(sText);
    if (s.empty())
        return false;
    const char *sz = s.c_str();
    bool bNegative = false;
    if (*sz == '-' || *sz == '+')
        bNegative = *sz++ == '-';
    int nBase = 10;
    if (sz[0] == '0' && (sz[1] == 'x' || sz[1] == 'X'))
    {
        nBase = 16;
        sz += 2;
    }
    if (!*sz || !strchr(nBase == 16 ? "0123456789abcdefABCDEF" : "0123456789", *sz))
        return false;
    char *pEnd = nullptr;
    errno = 0;
    unsigned long long ullValue = strtoull(sz, &pEnd, nBase);
    if (errno != 0 || *pEnd != '\0' || ullValue > (1ULL << 62))
        return false;
    long long llValue = bNegative ? -(long long)ullValue : (long long)ullValue;
    if (llValue < llMin || llValue > llMax)
        return false;
    *pllValue = llValue;
    return true;
}

const char *GetControl(const char *szName)
{
    const char *szValue = getenv(szName);
    return szValue && *szValue ? szValue : nullptr;
}

void ReadMilliseconds(const char *szName, int *pnMs)
{
    const char *szValue = GetControl(szName);
    long long llValue;
    if (!szValue)
        return;
    if (ParseInteger(szValue, 0, 86400000, &llValue))
        *pnMs = (int)llValue;
    else
        WarnControl("ignoring %s=\"%s\": not a number of milliseconds from 0 to 86400000", szName,
                    szValue);
}

std::string SlotRefusal(const std::string &sSlot, NUMBER_RESULT result)
{
    return "slot or address \"" + EscapedText(sSlot, ESCAPE_LINE | ESCAPE_PART) + "\" " +
           SlotProblem(result) + ": expected " + SlotForms();
}

} // namespace zsim
