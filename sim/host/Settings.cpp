/*
 * Settings.cpp - reading the ZORVAN_SIM_* variables (Settings.h).
 */
#include "Settings.h"

#include <stdlib.h>

#include "Escape.h"
#include "Warnings.h"

namespace zsim
{

// Turns environment variables into trimmed parts and range-checked numbers. ReadNumber goes
// through GetControl, so an empty variable counts as unset, and a value that is unset or refused
// leaves what the caller had stored. Split passes each part through Trim.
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
        // With no separator left, npos as the length takes the rest of the text: "1, 2," gives
        // "1", "2" and an empty last part, and an empty text gives one empty part.
        v.push_back(Trim(s.substr(nStart, nAt == std::string::npos ? nAt : nAt - nStart)));
        if (nAt == std::string::npos)
            return v;
        nStart = nAt + 1;
    }
}

const char *GetControl(const char *szName)
{
    const char *szValue = getenv(szName);
    return szValue && *szValue ? szValue : nullptr;
}

void ReadNumber(const char *szName, const char *szWhat, int64_t nLowest, int64_t nHighest,
                int *pnValue)
{
    const char *szValue = GetControl(szName);
    int64_t nValue;
    if (!szValue)
        return;
    // The value is narrowed to int below, so a caller's range must fit one.
    if (ParseInteger(szValue, nLowest, nHighest, &nValue) == NUMBER_OK)
        *pnValue = (int)nValue;
    else
        WarnControl("ignoring %s=\"%s\": not %t", szName, szValue,
                    std::string(szWhat) + " from " + std::to_string(nLowest) + " to " +
                        std::to_string(nHighest));
}

void ReadMilliseconds(const char *szName, int *pnMs)
{
    // The upper limit is 24 * 60 * 60 * 1000, which fits an int.
    ReadNumber(szName, "a number of milliseconds", 0, 86400000, pnMs);
}

std::string SlotRefusal(const std::string &sSlot, NUMBER_RESULT result)
{
    return "slot or address \"" + EscapedText(sSlot, ESCAPE_LINE | ESCAPE_PART) + "\" " +
           SlotProblem(result) + ": expected " + SlotForms();
}

} // namespace zsim
