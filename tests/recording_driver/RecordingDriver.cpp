/*
 * RecordingDriver.cpp - a ZORVAN library of the tests' own. It does not
 * model a board: it appends one line per call, with the call's name and
 * argument values, to the file named by ZORVAN_RECORD_FILE, and answers
 * success.
 *
 * Answers: handle 1; board type ZORVAN_RECORD_BOARD_TYPE (default 3);
 * load progress ZORVAN_RECORD_PERCENT (default 100); summary "recording
 * driver"; error text "recording driver error N"; every wait gets an
 * event. Block data written to the board (programmed write or DMA to the
 * board) is kept and given back by the reads, so the DMA tests compare
 * equal.
 *
 * Harder answers, for the program's guards:
 * - ZORVAN_RECORD_FULL_TEXTS=1: the summary and the error text fill their
 *   whole buffer with letters (ABC...ZABC...) and no NUL.
 * - ZORVAN_RECORD_FAIL=Name:status,...: each call of the named functions
 *   answers that status (its out-arguments are still written).
 *
 * Line format: Name(arg=value, ...), integers in signed decimal, word
 * pointers as *pdwData=value, buffers as <buffer> or NULL, texts quoted
 * with \" \\ and \xNN escapes.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "Zorvan.h"

namespace
{

// Guards both the record file and g_adwBoard, since calls may come from more than one thread. It
// is not recursive: Record, Keep and GiveBack each take it themselves, so none of them may be
// called while it is held.
std::mutex g_mutex;
// The block most recently kept, from its first word on, without the space or offset it was written
// to. Keep replaces it whole; it is empty until then, and GiveBack reads that as zeros.
std::vector<uint32_t> g_adwBoard;
/* Keeps a hostile count from making the loopback copy huge. */
const size_t MAX_KEPT_WORDS = 1u << 20;

// The file is opened and closed again for every line, so the calls made before a crash are already
// on disk. Without a file name, or when the file cannot be opened, the line is dropped and the
// call still gets its answer.
void Record(const std::string &sLine)
{
    const char *szFile = getenv("ZORVAN_RECORD_FILE");
    if (szFile == NULL || *szFile == '\0')
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Append mode keeps the lines of earlier calls and runs; binary mode keeps the line end a
    // single byte on Windows too, so records compare equal across platforms.
    FILE *pFile = fopen(szFile, "ab");
    if (pFile == NULL)
        return;
    fputs(sLine.c_str(), pFile);
    fputc('\n', pFile);
    fclose(pFile);
}

std::string Int(const char *szName, int nValue)
{
    return std::string(szName) + "=" + std::to_string(nValue);
}

// Tells only whether a pointer was given: an address would differ from run to run and could not be
// compared with an expected line.
std::string Buffer(const char *szName, const void *pBuffer)
{
    return std::string(szName) + (pBuffer ? "=<buffer>" : "=NULL");
}

// For words the caller passes in, as the pointer is read here. The value is printed unsigned:
// 0xFFFFFFFF gives 4294967295, not -1.
std::string Word(const char *szName, const uint32_t *pdwData)
{
    if (pdwData == NULL)
        return std::string(szName) + "=NULL";
    return std::string("*") + szName + "=" + std::to_string(*pdwData);
}

std::string Text(const char *szName, const char *szText)
{
    if (szText == NULL)
        return std::string(szName) + "=NULL";
    std::string s = std::string(szName) + "=\"";
    for (const char *pc = szText; *pc != '\0'; ++pc)
    {
        // Where plain char is signed, byte 0xE9 would be negative and print as FFFFFFE9; as
        // unsigned char it gives \xE9. A line feed becomes \x0A, so a text can never break the
        // one-line-per-call format.
        unsigned char c = (unsigned char)*pc;
        if (c == '"' || c == '\\')
        {
            s += '\\';
            s += (char)c;
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            char szHex[8];
            snprintf(szHex, sizeof szHex, "\\x%02X", c);
            s += szHex;
        }
        else
        {
            s += (char)c;
        }
    }
    return s + "\"";
}

// Joins the finished arguments into one line, such as ZorvanLoadStatus(nHandle=1). The library
// functions call it before they write any out-argument, so the line shows the call as it arrived.
void Call(const char *szName, std::initializer_list<std::string> asArgs)
{
    std::string sLine = std::string(szName) + "(";
    bool bFirst = true;
    for (const std::string &sArg : asArgs)
    {
        if (!bFirst)
            sLine += ", ";
        sLine += sArg;
        bFirst = false;
    }
    Record(sLine + ")");
}

/* The status that ZORVAN_RECORD_FAIL gives szName's calls, or 0. */
short StatusFor(const char *szName)
{
    const char *szFail = getenv("ZORVAN_RECORD_FAIL");
    if (szFail == NULL)
        return 0;
    // The comma put before both the list and the name makes a name match only at the start of an
    // entry, and the colon only at its end: ZorvanRead does not match ZorvanReadRegister:5. A
    // blank after a comma prevents the match.
    std::string sFail = std::string(",") + szFail;
    std::string sKey = std::string(",") + szName + ":";
    size_t nAt = sFail.find(sKey);
    // With ",ZorvanLoad:-5,ZorvanRead:7" the key ",ZorvanRead:" is found at 14 and is 12 long, so
    // atoi starts at 26 and reads 7. It stops at the next comma. If a name is listed twice, the
    // first entry counts.
    return nAt == std::string::npos ? (short)0 : (short)atoi(sFail.c_str() + nAt + sKey.size());
}

/* What szName's call answers: 0, or its status from ZORVAN_RECORD_FAIL. */
void Answer(const char *szName, short *pnStatus)
{
    // The status is the only sign of failure, as every library function here returns 0 whatever
    // ZORVAN_RECORD_FAIL says.
    if (pnStatus != NULL)
        *pnStatus = StatusFor(szName);
}

bool FullTexts()
{
    const char *szFull = getenv("ZORVAN_RECORD_FULL_TEXTS");
    return szFull != NULL && strcmp(szFull, "1") == 0;
}

short BoardType()
{
    const char *szType = getenv("ZORVAN_RECORD_BOARD_TYPE");
    // An empty variable counts as unset and gives type 3 as well.
    return (szType != NULL && *szType != '\0') ? (short)atoi(szType) : (short)3;
}

// A null pointer or a count of 0 or less leaves the earlier block in place rather than emptying
// it.
void Keep(const uint32_t *padwData, int nCount)
{
    if (padwData == NULL || nCount <= 0)
        return;
    // At most 1048576 words are kept, so of 2000000 written the rest read back as 0.
    size_t nWords = (size_t)nCount < MAX_KEPT_WORDS ? (size_t)nCount : MAX_KEPT_WORDS;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_adwBoard.assign(padwData, padwData + nWords);
}

// Fills all nCount words, so the caller's buffer must hold that many; MAX_KEPT_WORDS does not
// limit this side. After a block of 4 words, a read of 6 gives those 4 and then two zeros.
void GiveBack(uint32_t *padwData, int nCount)
{
    if (padwData == NULL || nCount <= 0)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    size_t nKept = g_adwBoard.size() < (size_t)nCount ? g_adwBoard.size() : (size_t)nCount;
    for (size_t n = 0; n < nKept; ++n)
        padwData[n] = g_adwBoard[n];
    for (size_t n = nKept; n < (size_t)nCount; ++n)
        padwData[n] = 0;
}

void CopyText(const char *szText, char *szBuffer, int nSize)
{
    if (szBuffer == NULL || nSize <= 0)
        return;
    if (FullTexts())
    {
        // Every byte is used and none is a NUL: a size of 28 gives A to Z, then A and B. A caller
        // that relies on the terminator would read past its buffer.
        for (int n = 0; n < nSize; ++n)
            szBuffer[n] = (char)('A' + n % 26);
        return;
    }
    // Cuts the text to fit and always ends it: a size of 10 leaves "recording" and the NUL.
    snprintf(szBuffer, (size_t)nSize, "%s", szText);
}

/* The single-word calls: reads answer 0, writes keep nothing. */
void ReadWord(const char *szName, int nHandle, int nOffset, uint32_t *pdwData, int nSize,
              short *pnStatus)
{
    // The word is recorded only as a buffer, because what it holds before a read has no meaning.
    Call(szName, {Int("nHandle", nHandle), Int("nOffset", nOffset), Buffer("pdwData", pdwData),
                  Int("nSize", nSize)});
    // One whole 32-bit word is written whatever nSize says, and also when the status reports a
    // failure.
    if (pdwData != NULL)
        *pdwData = 0;
    Answer(szName, pnStatus);
}

// Leaves g_adwBoard alone, so a single-word write between a block write and its read does not
// disturb the comparison.
void WriteWord(const char *szName, int nHandle, int nOffset, const uint32_t *pdwData, int nSize,
               short *pnStatus)
{
    Call(szName, {Int("nHandle", nHandle), Int("nOffset", nOffset), Word("pdwData", pdwData),
                  Int("nSize", nSize)});
    Answer(szName, pnStatus);
}

} // namespace

// C linkage gives the functions the plain names a C library has, so this library can take its
// place. Each one records its call, writes its out-arguments if it has any, then sets the status.
// Handles and ranges are not checked: a wrong value shows up in the record, not in the answer.
extern "C"
{

    ZORVAN_API int ZORVAN_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus)
    {
        Call("ZorvanInitialize", {Int("nSlot", nSlot)});
        if (pnHandle != NULL)
            *pnHandle = 1;
        Answer("ZorvanInitialize", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName,
                                          int nMode, short *pnStatus)
    {
        // The file is never opened, so a load succeeds for a name that does not exist.
        Call("ZorvanLoad", {Int("nHandle", nHandle), Int("nTarget", nTarget),
                            Text("szFileName", szFileName), Int("nMode", nMode)});
        Answer("ZorvanLoad", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus)
    {
        Call("ZorvanLoadStatus", {Int("nHandle", nHandle)});
        const char *szPercent = getenv("ZORVAN_RECORD_PERCENT");
        // By default the first poll already reports a finished load; a lower value keeps it
        // unfinished for as long as the variable stays set.
        if (pnPercent != NULL)
            *pnPercent = szPercent != NULL ? (short)atoi(szPercent) : (short)100;
        Answer("ZorvanLoadStatus", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData,
                                                  int nSize, short *pnStatus)
    {
        ReadWord("ZorvanReadRegister", nHandle, nOffset, pdwData, nSize, pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData,
                                                int nSize, short *pnStatus)
    {
        ReadWord("ZorvanReadMemory", nHandle, nOffset, pdwData, nSize, pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanWriteRegister(int nHandle, int nOffset,
                                                   const uint32_t *pdwData, int nSize,
                                                   short *pnStatus)
    {
        WriteWord("ZorvanWriteRegister", nHandle, nOffset, pdwData, nSize, pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData,
                                                 int nSize, short *pnStatus)
    {
        WriteWord("ZorvanWriteMemory", nHandle, nOffset, pdwData, nSize, pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset,
                                           const uint32_t *padwData, int nWidth, int nCount,
                                           short *pnStatus)
    {
        Call("ZorvanWrite",
             {Int("nHandle", nHandle), Int("nSpace", nSpace), Int("nOffset", nOffset),
              Buffer("padwData", padwData), Int("nWidth", nWidth), Int("nCount", nCount)});
        // A block written to another space is recorded but does not replace the kept one.
        if (nSpace == 2)
            Keep(padwData, nCount);
        Answer("ZorvanWrite", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanRead(int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                                          int nWidth, int nCount, short *pnStatus)
    {
        Call("ZorvanRead",
             {Int("nHandle", nHandle), Int("nSpace", nSpace), Int("nOffset", nOffset),
              Buffer("padwData", padwData), Int("nWidth", nWidth), Int("nCount", nCount)});
        // Space and offset play no part: a block written at offset 64 comes back from a read at
        // offset 0.
        GiveBack(padwData, nCount);
        Answer("ZorvanRead", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanDmaTransfer(int nHandle, int nDirection, uint32_t *padwData,
                                                 int nWidth, int nCount, int nReserved1,
                                                 int nReserved2, short *pnStatus)
    {
        Call("ZorvanDmaTransfer",
             {Int("nHandle", nHandle), Int("nDirection", nDirection), Buffer("padwData", padwData),
              Int("nWidth", nWidth), Int("nCount", nCount), Int("nReserved1", nReserved1),
              Int("nReserved2", nReserved2)});
        // Shares the kept block with ZorvanWrite and ZorvanRead, so data sent by DMA can be read
        // back by either way. Every direction other than 1 counts as a read and overwrites the
        // caller's buffer.
        if (nDirection == 1)
            Keep(padwData, nCount);
        else
            GiveBack(padwData, nCount);
        Answer("ZorvanDmaTransfer", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus)
    {
        Call("ZorvanGetBoardType", {Int("nHandle", nHandle)});
        if (pnBoardType != NULL)
            *pnBoardType = BoardType();
        Answer("ZorvanGetBoardType", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                     short *pnStatus)
    {
        Call("ZorvanGetBoardSummary",
             {Int("nHandle", nHandle), Buffer("szSummary", szSummary), Int("nSize", nSize)});
        CopyText("recording driver", szSummary, nSize);
        Answer("ZorvanGetBoardSummary", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                    short *pnStatus)
    {
        // The signed nError shows how the caller widened its status: -5 passed without its sign
        // would be recorded as 65531.
        Call("ZorvanGetErrorString",
             {Int("nError", nError), Buffer("szError", szError), Int("nSize", nSize)});
        // The fixed text takes 23 characters and an int at most 11, so 35 bytes with the NUL are
        // enough.
        char szText[64];
        snprintf(szText, sizeof szText, "recording driver error %d", nError);
        CopyText(szText, szError, nSize);
        Answer("ZorvanGetErrorString", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                              ZORVAN_EVENT_CALLBACK pfnCallback, int nParam,
                                              short *pnStatus)
    {
        // The callback is neither stored nor called, and no thread is started; the line tells only
        // whether one was passed.
        Call("ZorvanSetEvent",
             {Int("nHandle", nHandle), Int("nEvent", nEvent), Int("nEnable", nEnable),
              std::string("pfnCallback=") + (pfnCallback ? "<function>" : "NULL"),
              Int("nParam", nParam)});
        Answer("ZorvanSetEvent", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout,
                                                 short *pnStatus)
    {
        // Returns at once whatever nTimeout is; a time-out can be had only by giving this function
        // a status in ZORVAN_RECORD_FAIL.
        Call("ZorvanWaitOnEvent",
             {Int("nHandle", nHandle), Int("nEvent", nEvent), Int("nTimeout", nTimeout)});
        Answer("ZorvanWaitOnEvent", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus)
    {
        // No events are queued here, so there is nothing to drop beyond recording the call.
        Call("ZorvanDiscardEvents", {Int("nHandle", nHandle), Int("nEvent", nEvent)});
        Answer("ZorvanDiscardEvents", pnStatus);
        return 0;
    }

    ZORVAN_API int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue,
                                                             short *pnStatus)
    {
        // Values outside any board's range are accepted, so the record can show whether the
        // program let one through.
        Call("ZorvanSetExpansionBoardBypass", {Int("nHandle", nHandle), Int("nValue", nValue)});
        Answer("ZorvanSetExpansionBoardBypass", pnStatus);
        return 0;
    }

} // extern "C"
