/*
 * ZorvanTrace.cpp - formatting of the driver call trace line (see
 * ZorvanTrace.h). Compiled into each library that writes the trace.
 */
#include "ZorvanTrace.h"

#include <stdio.h>

namespace ztrace
{

const char *const g_aszFunctions[FN_COUNT] = {"ZorvanInitialize",
                                              "ZorvanLoad",
                                              "ZorvanLoadStatus",
                                              "ZorvanReadRegister",
                                              "ZorvanReadMemory",
                                              "ZorvanWriteRegister",
                                              "ZorvanWriteMemory",
                                              "ZorvanWrite",
                                              "ZorvanRead",
                                              "ZorvanDmaTransfer",
                                              "ZorvanGetBoardType",
                                              "ZorvanGetBoardSummary",
                                              "ZorvanGetErrorString",
                                              "ZorvanSetEvent",
                                              "ZorvanWaitOnEvent",
                                              "ZorvanDiscardEvents",
                                              "ZorvanSetExpansionBoardBypass"};

static void Append(std::string &s, const std::string &sItem)
{
    if (!s.empty())
        s += ", ";
    s += sItem;
}

static std::string Named(const char *szName, long long llValue)
{
    char szValue[32];
    snprintf(szValue, sizeof szValue, "=%lld", llValue);
    return szName + std::string(szValue);
}

static std::string Quote(const char *szText, size_t nMax)
{
    std::string s = "\"";
    for (const unsigned char *p = (const unsigned char *)szText; nMax > 0 && *p; p++, nMax--)
    {
        if (*p == '"' || *p == '\\')
        {
            s += '\\';
            s += (char)*p;
        }
        else if (*p >= 0x20 && *p < 0x7f)
            s += (char)*p;
        else
        {
            char szHex[8];
            snprintf(szHex, sizeof szHex, "\\x%02X", *p);
            s += szHex;
        }
    }
    return s + "\"";
}

void TraceInt(TraceLine &line, const char *szName, long long llValue)
{
    if (line.bOn)
        Append(line.sArgs, Named(szName, llValue));
}

void TraceWordIn(TraceLine &line, const char *szName, const uint32_t *pdwData)
{
    if (!line.bOn)
        return;
    if (pdwData)
        Append(line.sArgs, "*" + Named(szName, (int32_t)*pdwData));
    else
        Append(line.sArgs, std::string(szName) + "=NULL");
}

void TracePointer(TraceLine &line, const char *szName, const void *p, const char *szShown)
{
    if (!line.bOn)
        return;
    if (!p)
        Append(line.sArgs, std::string(szName) + "=NULL");
    else if (szShown)
        Append(line.sArgs, std::string(szName) + "=" + szShown);
}

void TraceText(TraceLine &line, const char *szName, const char *szText)
{
    if (line.bOn)
        Append(line.sArgs,
               std::string(szName) + "=" + (szText ? Quote(szText, (size_t)-1) : "NULL"));
}

void TraceOutInt(TraceLine &line, const char *szName, long long llValue)
{
    if (line.bOn)
        Append(line.sOuts, Named(szName, llValue));
}

void TraceOutText(TraceLine &line, const char *szName, const char *szText, size_t nMax)
{
    if (line.bOn)
        Append(line.sOuts, std::string(szName) + "=" + Quote(szText, nMax));
}

std::string FormatTraceLine(const char *szFunction, const TraceLine &line, const char *szEnd)
{
    std::string sLine = std::string(szFunction) + "(" + line.sArgs + ") -> " + line.sOuts;
    if (!line.sOuts.empty())
        sLine += ", ";
    return sLine + szEnd;
}

void TraceInitializeArgs(TraceLine &line, int nSlot, const short *pnHandle)
{
    TraceInt(line, "nSlot", nSlot);
    TracePointer(line, "pnHandle", pnHandle, nullptr);
}

void TraceLoadArgs(TraceLine &line, int nHandle, int nTarget, const char *szFileName, int nMode)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nTarget", nTarget);
    TraceText(line, "szFileName", szFileName);
    TraceInt(line, "nMode", nMode);
}

void TraceLoadStatusArgs(TraceLine &line, int nHandle, const short *pnPercent)
{
    TraceInt(line, "nHandle", nHandle);
    TracePointer(line, "pnPercent", pnPercent, nullptr);
}

void TraceWordReadArgs(TraceLine &line, int nHandle, int nOffset, const uint32_t *pdwData,
                       int nSize)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nOffset", nOffset);
    TracePointer(line, "pdwData", pdwData, nullptr);
    TraceInt(line, "nSize", nSize);
}

void TraceWordWriteArgs(TraceLine &line, int nHandle, int nOffset, const uint32_t *pdwData,
                        int nSize)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nOffset", nOffset);
    TraceWordIn(line, "pdwData", pdwData);
    TraceInt(line, "nSize", nSize);
}

void TraceBlockArgs(TraceLine &line, int nHandle, int nSpace, int nOffset, const uint32_t *padwData,
                    int nWidth, int nCount)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nSpace", nSpace);
    TraceInt(line, "nOffset", nOffset);
    TracePointer(line, "padwData", padwData, "<buffer>");
    TraceInt(line, "nWidth", nWidth);
    TraceInt(line, "nCount", nCount);
}

void TraceDmaArgs(TraceLine &line, int nHandle, int nDirection, const uint32_t *padwData,
                  int nWidth, int nCount, int nReserved1, int nReserved2)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nDirection", nDirection);
    TracePointer(line, "padwData", padwData, "<buffer>");
    TraceInt(line, "nWidth", nWidth);
    TraceInt(line, "nCount", nCount);
    TraceInt(line, "nReserved1", nReserved1);
    TraceInt(line, "nReserved2", nReserved2);
}

void TraceBoardTypeArgs(TraceLine &line, int nHandle, const short *pnBoardType)
{
    TraceInt(line, "nHandle", nHandle);
    TracePointer(line, "pnBoardType", pnBoardType, nullptr);
}

void TraceSummaryArgs(TraceLine &line, int nHandle, const char *szSummary, int nSize)
{
    TraceInt(line, "nHandle", nHandle);
    TracePointer(line, "szSummary", szSummary, "<buffer>");
    TraceInt(line, "nSize", nSize);
}

void TraceErrorStringArgs(TraceLine &line, int nError, const char *szError, int nSize)
{
    TraceInt(line, "nError", nError);
    TracePointer(line, "szError", szError, "<buffer>");
    TraceInt(line, "nSize", nSize);
}

void TraceSetEventArgs(TraceLine &line, int nHandle, int nEvent, int nEnable,
                       const void *pfnCallback, int nParam)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nEvent", nEvent);
    TraceInt(line, "nEnable", nEnable);
    TracePointer(line, "pfnCallback", pfnCallback, "<function>");
    TraceInt(line, "nParam", nParam);
}

void TraceWaitArgs(TraceLine &line, int nHandle, int nEvent, int nTimeout)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nEvent", nEvent);
    TraceInt(line, "nTimeout", nTimeout);
}

void TraceDiscardArgs(TraceLine &line, int nHandle, int nEvent)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nEvent", nEvent);
}

void TraceBypassArgs(TraceLine &line, int nHandle, int nValue)
{
    TraceInt(line, "nHandle", nHandle);
    TraceInt(line, "nValue", nValue);
}

} // namespace ztrace
