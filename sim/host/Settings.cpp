/*
 * Settings.cpp - the ZORVAN_SIM_* variables: the chassis settings, read
 * here, and the text of every value. A malformed value is ignored with
 * one warning line on stderr; the board then behaves as if it were unset.
 */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "Escape.h"
#include "SimInternal.h"
#include "TestControls.h"

namespace zsim
{

static std::string Trim(const std::string &s)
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

/* A whole number from llMin to llMax, szWhat in the warning when it is
   not one. */
static void ReadNumber(const char *szName, const char *szWhat, long long llMin, long long llMax,
                       int *pnValue)
{
    const char *szValue = GetControl(szName);
    long long llValue;
    if (!szValue)
        return;
    if (ParseInteger(szValue, llMin, llMax, &llValue))
        *pnValue = (int)llValue;
    else
        WarnControl("ignoring %s=\"%s\": not %t", szName, szValue,
                    FormatText("%s from %lld to %lld", szWhat, llMin, llMax));
}

static void ReadMilliseconds(const char *szName, int *pnMs)
{
    ReadNumber(szName, "a number of milliseconds", 0, 86400000, pnMs);
}

std::string SlotRefusal(const std::string &sSlot, NUMBER_RESULT result)
{
    return "slot or address \"" + EscapedText(sSlot, ESCAPE_LINE | ESCAPE_PART) + "\" " +
           SlotProblem(result) + ": expected " + SlotForms();
}

/* Slot 1 QT410, 2 QT410E, 7 QT720, 8 QT720E, address 0x60c QT410. A slot
   is read as the program reads its first argument. */
static void ReadChassis(ChassisSettings &chassis)
{
    chassis.mapChassis = {{1, 0}, {2, 1}, {7, 2}, {8, 3}, {0x60c, 0}};
    const char *szValue = GetControl("ZORVAN_SIM_BOARDS");
    if (!szValue)
        return;
    for (const std::string &sEntry : Split(szValue, ','))
    {
        size_t nEqual = sEntry.find('=');
        std::string sSlot = Trim(sEntry.substr(0, nEqual));
        std::string sModel = nEqual == std::string::npos ? "" : Trim(sEntry.substr(nEqual + 1));
        short nSlot = 0;
        NUMBER_RESULT result = ParseSlot(sSlot.c_str(), &nSlot);
        int nModel = FindModel(sModel);
        if (nEqual != std::string::npos && result != NUMBER_OK)
        {
            WarnControl("ignoring ZORVAN_SIM_BOARDS entry \"%s\": the %s", sEntry.c_str(),
                        SlotRefusal(sSlot, result).c_str());
            continue;
        }
        if (nEqual == std::string::npos || (nModel < 0 && sModel != "none"))
        {
            WarnControl("ignoring ZORVAN_SIM_BOARDS entry \"%s\": expected SLOT=MODEL with MODEL "
                        "QT410, QT410E, QT720, QT720E or none",
                        sEntry.c_str());
            continue;
        }
        if (nModel < 0)
            chassis.mapChassis.erase(nSlot);
        else
            chassis.mapChassis[nSlot] = nModel;
    }
}

void ReadChassisSettings(ChassisSettings *pSettings)
{
    ChassisSettings chassis;
    ReadChassis(chassis);
    ReadMilliseconds("ZORVAN_SIM_LOAD_VOLATILE_MS", &chassis.nLoadVolatileMs);
    ReadMilliseconds("ZORVAN_SIM_LOAD_EEPROM_MS", &chassis.nLoadEepromMs);
    ReadMilliseconds("ZORVAN_SIM_EVENT_PERIOD_MS", &chassis.nEventPeriodMs);
    ReadMilliseconds("ZORVAN_SIM_PULSE_DELAY_MS", &chassis.nPulseDelayMs);
    ReadNumber("ZORVAN_SIM_DMA_RATE", "a rate in MB/s", 1, 1000000, &chassis.dmaLink.nRateMBps);
    ReadNumber("ZORVAN_SIM_DMA_COST_US", "a number of microseconds", 0, 1000000,
               &chassis.dmaLink.nCostUs);
    /* Set but empty means the default folder, as unset does. Read whole,
       also where a folder's name lies outside the ANSI code page. */
    std::string sState = HostVariable("ZORVAN_SIM_STATE");
    chassis.bStateNone = sState == "none";
    if (!chassis.bStateNone)
        chassis.sStateFolder = sState;
    *pSettings = std::move(chassis);
}

void ReadSettings(SimState &st)
{
    ReadChassisSettings(&st.chassis);
    ReadTestControls(st);
    st.bSettingsRead = true;
}

} // namespace zsim
