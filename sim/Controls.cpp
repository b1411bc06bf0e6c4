/*
 * Controls.cpp - the environment controls of the simulated board, read
 * once at the first driver call. A malformed value is ignored with one
 * warning line on stderr; the board then behaves as if it were unset.
 */
#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "SimInternal.h"

namespace zsim
{

// The text is built in a fixed 512-byte buffer. vsnprintf cuts a longer one and still terminates
// it, so a very long variable value shortens the warning instead of overrunning, and the newline
// added below is kept.
void WarnControl(const char *szFormat, ...)
{
    char szText[512];
    va_list args;
    va_start(args, szFormat);
    vsnprintf(szText, sizeof szText, szFormat, args);
    va_end(args);
    fprintf(stderr, "ZORVAN sim: %s\n", szText);
}

// Strips spaces and tabs only. The early return for blank text matters: with nothing found, both
// searches give npos and substr would throw on that start position.
static std::string Trim(const std::string &s)
{
    size_t nBegin = s.find_first_not_of(" \t");
    if (nBegin == std::string::npos)
        return std::string();
    size_t nEnd = s.find_last_not_of(" \t");
    return s.substr(nBegin, nEnd - nBegin + 1);
}

// Keeps empty pieces, so "a,,b" gives three entries and a trailing comma gives an empty last one.
// The callers see such a piece as a malformed entry and warn about it.
static std::vector<std::string> Split(const std::string &s, char cSeparator)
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
static bool ParseInteger(const std::string &sText, long long llMin, long long llMax,
                         long long *pllValue)
{
    std::string s = Trim(sText);
    if (s.empty())
        return false;
    const char *sz = s.c_str();
    bool bNegative = false;
    if (*sz == '-' || *sz == '+')
        bNegative = *sz++ == '-';
    // A leading zero does not mean octal: "010" is ten. Only 0x or 0X, after an optional sign,
    // switches the base.
    int nBase = 10;
    if (sz[0] == '0' && (sz[1] == 'x' || sz[1] == 'X'))
    {
        nBase = 16;
        sz += 2;
    }
    // strtoull would itself skip blanks and take a sign, so the first character must already be a
    // digit; this refuses "--5" and "- 5". The test for the end of the text comes first because
    // strchr also finds the terminating zero.
    if (!*sz || !strchr(nBase == 16 ? "0123456789abcdefABCDEF" : "0123456789", *sz))
        return false;
    char *pEnd = nullptr;
    errno = 0;
    unsigned long long ullValue = strtoull(sz, &pEnd, nBase);
    // errno catches values beyond 64 bits. The bound of 2^62 keeps the conversion to signed, and
    // its negation, in range before the caller's own limits are applied.
    if (errno != 0 || *pEnd != '\0' || ullValue > (1ULL << 62))
        return false;
    long long llValue = bNegative ? -(long long)ullValue : (long long)ullValue;
    if (llValue < llMin || llValue > llMax)
        return false;
    *pllValue = llValue;
    return true;
}

// A variable that is set but empty counts as unset, so it gives no warning.
static const char *GetControl(const char *szName)
{
    const char *szValue = getenv(szName);
    return szValue && *szValue ? szValue : nullptr;
}

// An unset or malformed value leaves *pnMs as the caller had it. The upper limit is 24 hours in
// milliseconds, which fits an int.
static void ReadMilliseconds(const char *szName, int *pnMs)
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

/* Slot 1 QT410, 2 QT410E, 7 QT720, 8 QT720E, address 0x60c QT410. */
static void ReadChassis(Controls &ctl)
{
    // The mapped values are model indexes, the same kind FindModel returns. Entries of the
    // variable edit this default chassis rather than replace it: "1=none,3=QT720" empties slot 1,
    // fills slot 3 and keeps the others.
    ctl.mapChassis = {{1, 0}, {2, 1}, {7, 2}, {8, 3}, {0x60c, 0}};
    const char *szValue = GetControl("ZORVAN_SIM_BOARDS");
    if (!szValue)
        return;
    for (const std::string &sEntry : Split(szValue, ','))
    {
        size_t nEqual = sEntry.find('=');
        long long llSlot;
        std::string sModel = nEqual == std::string::npos ? "" : Trim(sEntry.substr(nEqual + 1));
        int nModel = FindModel(sModel);
        // A negative index alone does not condemn an entry, since "none" is how a slot is emptied.
        // The remaining entries are still applied after a bad one.
        if (nEqual == std::string::npos ||
            !ParseInteger(sEntry.substr(0, nEqual), 0, 32767, &llSlot) ||
            (nModel < 0 && sModel != "none"))
        {
            WarnControl("ignoring ZORVAN_SIM_BOARDS entry \"%s\": expected SLOT=MODEL with SLOT "
                        "0 to 32767 and MODEL QT410, QT410E, QT720, QT720E or none",
                        sEntry.c_str());
            continue;
        }
        // Entries apply from left to right, so the last one for a slot wins. Erasing a slot that
        // holds no board does nothing.
        if (nModel < 0)
            ctl.mapChassis.erase((int)llSlot);
        else
            ctl.mapChassis[(int)llSlot] = nModel;
    }
}

static void ReadFailures(Controls &ctl)
{
    const char *szValue = GetControl("ZORVAN_SIM_FAIL");
    if (!szValue)
        return;
    for (const std::string &sEntry : Split(szValue, ','))
    {
        std::vector<std::string> vParts = Split(sEntry, ':');
        // Starts as the rule for "*:*:0". A "*" leaves its field as set here; call numbers are
        // accepted from 1, so qwCall 0 can only come from "*".
        FailRule rule = {FN_ANY, 0, 0};
        bool bGood = vParts.size() == 3;
        if (bGood && vParts[0] != "*")
        {
            // Stays negative when no name matches, which refuses the entry below. The comparison
            // is exact, including case.
            rule.nFunction = -2;
            for (int n = 0; n < FN_COUNT; n++)
                if (vParts[0] == g_aszFunctions[n])
                    rule.nFunction = n;
            bGood = rule.nFunction >= 0;
        }
        long long llValue;
        if (bGood && vParts[1] != "*")
        {
            bGood = ParseInteger(vParts[1], 1, 1LL << 62, &llValue);
            rule.qwCall = (uint64_t)llValue;
        }
        if (bGood)
        {
            bGood = ParseInteger(vParts[2], -32768, 32767, &llValue);
            rule.nStatus = (short)llValue;
        }
        // Rules are kept in the order written, and a bad entry is left out without affecting its
        // neighbours.
        if (bGood)
            ctl.vFail.push_back(rule);
        else
            WarnControl("ignoring ZORVAN_SIM_FAIL entry \"%s\": expected FUNCTION:N:STATUS with a "
                        "driver function name or *, a call number from 1 or *, and a 16-bit status",
                        sEntry.c_str());
    }
}

/* One malformed entry drops the whole script, since the entries count
   queries. */
static void ReadLoadScript(Controls &ctl)
{
    const char *szValue = GetControl("ZORVAN_SIM_LOAD_SCRIPT");
    if (!szValue)
        return;
    // Collected apart from ctl, so an error in a late entry leaves ctl.vLoadScript untouched.
    std::vector<ScriptEntry> vScript;
    for (const std::string &sEntry : Split(szValue, ','))
    {
        size_t nSlash = sEntry.find('/');
        long long llPercent, llStatus = 0;
        // Without a slash the whole entry is the percentage and the status stays 0: "50,100/4"
        // gives {50, 0} and {100, 4}.
        if (!ParseInteger(sEntry.substr(0, nSlash), -32768, 32767, &llPercent) ||
            (nSlash != std::string::npos &&
             !ParseInteger(sEntry.substr(nSlash + 1), -32768, 32767, &llStatus)))
        {
            WarnControl("ignoring ZORVAN_SIM_LOAD_SCRIPT=\"%s\": entry \"%s\" is not PERCENT or "
                        "PERCENT/STATUS",
                        szValue, sEntry.c_str());
            return;
        }
        vScript.push_back({(short)llPercent, (short)llStatus});
    }
    ctl.vLoadScript = vScript;
}

static void ReadShortControl(const char *szName, bool *pbSet, short *pnValue)
{
    const char *szValue = GetControl(szName);
    long long llValue;
    if (!szValue)
        return;
    // The range covers both spellings of a 16-bit value: 65535, 0xFFFF and -1 all store -1.
    if (ParseInteger(szValue, -32768, 65535, &llValue))
    {
        *pbSet = true;
        *pnValue = (short)(uint16_t)llValue;
    }
    else
        WarnControl("ignoring %s=\"%s\": not a 16-bit value", szName, szValue);
}

static void ReadDelivery(Controls &ctl)
{
    const char *szValue = GetControl("ZORVAN_SIM_EVENT_DELIVERY");
    if (!szValue)
        return;
    // Compared as it stands, without trimming or case folding, so "Both" or " wait" is refused and
    // nDelivery keeps its value.
    if (!strcmp(szValue, "both"))
        ctl.nDelivery = DELIVER_CALLBACK | DELIVER_WAIT;
    else if (!strcmp(szValue, "callback"))
        ctl.nDelivery = DELIVER_CALLBACK;
    else if (!strcmp(szValue, "wait"))
        ctl.nDelivery = DELIVER_WAIT;
    else
        WarnControl("ignoring ZORVAN_SIM_EVENT_DELIVERY=\"%s\": expected both, callback or wait",
                    szValue);
}

void ReadControls(SimState &st)
{
    // The readers fill a local copy, which replaces st.ctl in one move at the end. None of them
    // reports failure to this function; a bad value only costs a warning.
    Controls ctl;
    ReadChassis(ctl);
    ReadShortControl("ZORVAN_SIM_BOARD_TYPE", &ctl.bTypeOverride, &ctl.nTypeOverride);
    ReadFailures(ctl);
    ReadShortControl("ZORVAN_SIM_ERROR_STRING_STATUS", &ctl.bErrorStringStatus,
                     &ctl.nErrorStringStatus);
    ReadLoadScript(ctl);
    ReadMilliseconds("ZORVAN_SIM_LOAD_VOLATILE_MS", &ctl.nLoadVolatileMs);
    ReadMilliseconds("ZORVAN_SIM_LOAD_EEPROM_MS", &ctl.nLoadEepromMs);
    ReadMilliseconds("ZORVAN_SIM_EVENT_PERIOD_MS", &ctl.nEventPeriodMs);
    ReadMilliseconds("ZORVAN_SIM_PULSE_DELAY_MS", &ctl.nPulseDelayMs);
    ReadDelivery(ctl);

    const char *szValue = GetControl("ZORVAN_SIM_CORRUPT_WORD");
    long long llValue;
    // The value is tested again in the else branch so that only a malformed one warns, not an
    // unset one.
    if (szValue && ParseInteger(szValue, 0, 1LL << 40, &llValue))
    {
        ctl.bCorrupt = true;
        ctl.qwCorruptWord = (uint64_t)llValue;
    }
    else if (szValue)
        WarnControl("ignoring ZORVAN_SIM_CORRUPT_WORD=\"%s\": not a word index", szValue);

    szValue = GetControl("ZORVAN_SIM_TRACE");
    // Works on st directly, before st.ctl holds the new controls.
    if (szValue)
        OpenTrace(st, szValue);
    st.ctl = std::move(ctl);
    st.bControlsRead = true;
}

} // namespace zsim
