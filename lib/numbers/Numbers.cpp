/*
 * Numbers.cpp - reading the command line's numbers whole. A text that
 * holds anything but one number and the blanks around it is refused, so
 * that a misread argument never reaches the board.
 */
#include "Numbers.h"

#include <string.h>

namespace
{

/* Larger than any value that a number here can take: a longer run of
   digits stays at this value instead of overflowing, and is refused as
   out of range. */
const uint64_t SATURATED = (uint64_t)INT64_MAX;

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const char *SkipBlanks(const char *pc)
{
    while (*pc == ' ' || *pc == '\t')
        ++pc;
    return pc;
}

bool AtEnd(const char *pc)
{
    return *SkipBlanks(pc) == '\0';
}

/* One or more digits of nBase at *ppc; *ppc moves past them. */
bool ReadDigits(const char **ppc, int nBase, uint64_t *pnValue)
{
    const char *pc = *ppc;
    uint64_t nValue = 0;
    int nDigit;
    while ((nDigit = DigitValue(*pc)) >= 0 && nDigit < nBase)
    {
        nValue = nValue > (SATURATED - (uint64_t)nDigit) / (uint64_t)nBase
                     ? SATURATED
                     : nValue * (uint64_t)nBase + (uint64_t)nDigit;
        ++pc;
    }
    if (pc == *ppc)
        return false;
    *ppc = pc;
    *pnValue = nValue;
    return true;
}

bool StartsHexadecimal(const char *pc)
{
    return pc[0] == '0' && (pc[1] == 'x' || pc[1] == 'X');
}

/* What a K, M or G after a size's digits multiplies it by; 0 for any
   other character. */
uint64_t SizeScale(char c)
{
    switch (c)
    {
    case 'K':
    case 'k':
        return (uint64_t)1 << 10;
    case 'M':
    case 'm':
        return (uint64_t)1 << 20;
    case 'G':
    case 'g':
        return (uint64_t)1 << 30;
    default:
        return 0;
    }
}

/* The parameters' one form: decimal with an optional sign, or hexadecimal
   after 0x without one; with bScaled, a K, M or G may follow the
   digits. */
NUMBER_RESULT ReadParameter(const char *szText, bool bScaled, int64_t *pnValue, bool *pbHexadecimal)
{
    const char *pc = SkipBlanks(szText);
    uint64_t nMagnitude = 0;
    bool bNegative = false;
    *pbHexadecimal = StartsHexadecimal(pc);
    if (*pbHexadecimal)
    {
        pc += 2;
        if (!ReadDigits(&pc, 16, &nMagnitude))
            return NUMBER_MALFORMED;
    }
    else
    {
        if (*pc == '+' || *pc == '-')
            bNegative = *pc++ == '-';
        if (!ReadDigits(&pc, 10, &nMagnitude))
            return NUMBER_MALFORMED;
    }
    uint64_t nScale = bScaled ? SizeScale(*pc) : 0;
    if (nScale != 0)
    {
        ++pc;
        nMagnitude = nMagnitude > SATURATED / nScale ? SATURATED : nMagnitude * nScale;
    }
    if (!AtEnd(pc))
        return NUMBER_MALFORMED;
    *pnValue = bNegative ? -(int64_t)nMagnitude : (int64_t)nMagnitude;
    return NUMBER_OK;
}

/* The parameters' form, from nLowest to nHighest; *pnValue is written
   only with NUMBER_OK. */
NUMBER_RESULT ReadInRange(const char *szText, bool bScaled, int64_t nLowest, int64_t nHighest,
                          int64_t *pnValue)
{
    int64_t nValue;
    bool bHexadecimal;
    NUMBER_RESULT result = ReadParameter(szText, bScaled, &nValue, &bHexadecimal);
    if (result == NUMBER_OK && (nValue < nLowest || nValue > nHighest))
        result = NUMBER_OUT_OF_RANGE;
    if (result == NUMBER_OK)
        *pnValue = nValue;
    return result;
}

/* Exactly nDigits hexadecimal digits. */
bool ReadFixedHex(const char **ppc, int nDigits, unsigned *pnValue)
{
    unsigned nValue = 0;
    for (int n = 0; n < nDigits; ++n)
    {
        int nDigit = DigitValue((*ppc)[n]);
        if (nDigit < 0)
            return false;
        nValue = nValue * 16 + (unsigned)nDigit;
    }
    *ppc += nDigits;
    *pnValue = nValue;
    return true;
}

/* BB:DD.F or DDDD:BB:DD.F, as lspci shows a device. The driver's number
   is bus x 256 + device: it has room for neither a domain nor a
   function. */
NUMBER_RESULT ReadBusAddress(const char *pc, int64_t *pnValue)
{
    unsigned nDomain = 0, nBus = 0, nDevice = 0;
    const char *pcBus = pc;
    if (ReadFixedHex(&pcBus, 4, &nDomain) && *pcBus == ':')
        pc = pcBus + 1;
    else
        nDomain = 0;
    if (!ReadFixedHex(&pc, 2, &nBus) || *pc++ != ':' || !ReadFixedHex(&pc, 2, &nDevice) ||
        *pc++ != '.' || *pc < '0' || *pc > '7')
        return NUMBER_MALFORMED;
    unsigned nFunction = (unsigned)(*pc++ - '0');
    if (!AtEnd(pc) || nDevice > 0x1F)
        return NUMBER_MALFORMED;
    if (nDomain != 0 || nFunction != 0)
        return NUMBER_NOT_OPENABLE;
    *pnValue = (int64_t)(nBus * 256 + nDevice);
    return NUMBER_OK;
}

/* Decimal, 0x hexadecimal or 0 octal, each with an optional sign. */
NUMBER_RESULT ReadSlotNumber(const char *pc, int64_t *pnValue)
{
    bool bNegative = false;
    if (*pc == '+' || *pc == '-')
        bNegative = *pc++ == '-';
    uint64_t nMagnitude = 0;
    bool bRead;
    if (StartsHexadecimal(pc))
    {
        pc += 2;
        bRead = ReadDigits(&pc, 16, &nMagnitude);
    }
    else if (*pc == '0')
    {
        ++pc;
        bRead = true;
        if (DigitValue(*pc) >= 0 && DigitValue(*pc) < 8)
            ReadDigits(&pc, 8, &nMagnitude);
    }
    else
    {
        bRead = ReadDigits(&pc, 10, &nMagnitude);
    }
    if (!bRead || !AtEnd(pc))
        return NUMBER_MALFORMED;
    *pnValue = bNegative ? -(int64_t)nMagnitude : (int64_t)nMagnitude;
    return NUMBER_OK;
}

/* A byte count, in the parameters' form or with a K, M or G after it. */
NUMBER_RESULT ReadByteCount(const char *szText, bool bScaled, uint32_t *pdwSize)
{
    int64_t nValue;
    NUMBER_RESULT result = ReadInRange(szText, bScaled, 4, (int64_t)UINT32_MAX, &nValue);
    if (result == NUMBER_OK)
        *pdwSize = (uint32_t)nValue;
    return result;
}

} // namespace

NUMBER_RESULT ParseInteger(const char *szText, int64_t nLowest, int64_t nHighest, int64_t *pnValue)
{
    return ReadInRange(szText, false, nLowest, nHighest, pnValue);
}

NUMBER_RESULT ParseOffset(const char *szText, int32_t *pnOffset)
{
    int64_t nValue;
    bool bHexadecimal;
    NUMBER_RESULT result = ReadParameter(szText, false, &nValue, &bHexadecimal);
    if (result != NUMBER_OK)
        return result;
    if (bHexadecimal ? nValue > (int64_t)UINT32_MAX
                     : nValue < (int64_t)INT32_MIN || nValue > (int64_t)INT32_MAX)
        return NUMBER_OUT_OF_RANGE;
    *pnOffset = (int32_t)(uint32_t)(uint64_t)nValue;
    return NUMBER_OK;
}

NUMBER_RESULT ParseRouting(const char *szText, uint8_t *pnValue)
{
    int64_t nValue;
    NUMBER_RESULT result = ParseInteger(szText, 0, 255, &nValue);
    if (result == NUMBER_OK)
        *pnValue = (uint8_t)nValue;
    return result;
}

NUMBER_RESULT ParseByteCount(const char *szText, uint32_t *pdwSize)
{
    return ReadByteCount(szText, false, pdwSize);
}

NUMBER_RESULT ParseSize(const char *szText, uint32_t *pdwSize)
{
    return ReadByteCount(szText, true, pdwSize);
}

NUMBER_RESULT ParseSlot(const char *szText, short *pnSlot)
{
    const char *pc = SkipBlanks(szText);
    int64_t nValue = 0;
    bool bBusAddress = strchr(pc, ':') != nullptr;
    NUMBER_RESULT result = bBusAddress ? ReadBusAddress(pc, &nValue) : ReadSlotNumber(pc, &nValue);
    if (result != NUMBER_OK)
        return result;
    if (nValue < 0 || nValue > 32767)
        return NUMBER_OUT_OF_RANGE;
    *pnSlot = (short)nValue;
    return NUMBER_OK;
}

const char *SlotProblem(NUMBER_RESULT result)
{
    if (result == NUMBER_OUT_OF_RANGE)
        return "is out of range";
    if (result == NUMBER_NOT_OPENABLE)
        return "names a domain or function other than 0, which the driver's number has no room for";
    return "is not a slot number or bus/device address";
}

const char *SlotForms()
{
    return "a slot number from 0 to 32767 (decimal, hexadecimal after 0x or octal after 0) or a "
           "bus/device address as lspci shows it (BB:DD.F or 0000:BB:DD.F, function 0)";
}
