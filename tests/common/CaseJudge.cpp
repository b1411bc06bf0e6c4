/*
 * CaseJudge.cpp - judges a finished run by its case: the end, standard
 * output byte for byte, the boxes and other lines of standard error, and
 * the driver calls.
 */
#include "CaseJudge.h"

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>

namespace
{

/* A text as Wine's relay trace prints it: \n \r \t \" \\ and \xhh for
   the other bytes outside the printable ones. */
std::string WineEscaped(const std::string &sText)
{
    std::string s;
    for (char ch : sText)
    {
        unsigned char c = (unsigned char)ch;
        char szHex[8];
        snprintf(szHex, sizeof szHex, "\\x%02x", c);
        s += c == '\n'               ? "\\n"
             : c == '\r'             ? "\\r"
             : c == '\t'             ? "\\t"
             : c == '"'              ? "\\\""
             : c == '\\'             ? "\\\\"
             : c < 0x20 || c >= 0x7F ? szHex
                                     : std::string(1, ch);
    }
    return s;
}

/* A text as a problem shows it, from byte nFrom on, escaped as Wine's
   relay trace escapes it and cut short after 160 bytes. */
std::string Shown(const std::string &sText, size_t nFrom)
{
    return std::string(nFrom > 0 ? "...\"" : "\"") + WineEscaped(sText.substr(nFrom, 160)) +
           (sText.size() > nFrom + 160 ? "\"..." : "\"");
}

/* Where a stream's bytes part from the expected ones, or nothing. */
void CompareStream(const char *szStream, const std::string &sExpected, const std::string &sGot,
                   std::vector<std::string> &asProblems)
{
    if (sGot == sExpected)
        return;
    size_t nAt = 0;
    while (nAt < sExpected.size() && nAt < sGot.size() && sExpected[nAt] == sGot[nAt])
        ++nAt;
    size_t nFrom = nAt > 40 ? nAt - 40 : 0;
    asProblems.push_back(std::string(szStream) + " differs from byte " + std::to_string(nAt) +
                         " on: expected " + Shown(sExpected, nFrom) + ", got " +
                         Shown(sGot, nFrom));
}

/* The lines of a text, the carriage returns left out. */
std::vector<std::string> LinesOf(const std::string &sText)
{
    std::vector<std::string> asLines;
    std::istringstream lines(sText);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        sLine.erase(std::remove(sLine.begin(), sLine.end(), '\r'), sLine.end());
        asLines.push_back(sLine);
    }
    return asLines;
}

/* The boxes of Wine's relay lines
     Call user32.MessageBeep(00000000) ret=...
     Call user32.MessageBoxA(00000000,<ptr> "text"...,<ptr> "title",00000000) ret=...
   one beep of type MB_OK before each, owner-less, MB_OK and titled
   "Zorvan example program"; a text the trace cuts short ("..." after it)
   must begin the case's text. */
void CompareRelayBoxes(const std::vector<std::string> &asExpected, const std::string &sErr,
                       std::vector<std::string> &asProblems)
{
    const std::string sBeep = "Call user32.MessageBeep(00000000)";
    const std::string sBoxCall = "Call user32.MessageBoxA(";
    size_t nBeeps = 0;
    std::vector<std::string> asBoxes;
    std::istringstream lines(sErr);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        nBeeps += sLine.find(sBeep) != std::string::npos;
        if (sLine.find(sBoxCall) != std::string::npos)
            asBoxes.push_back(sLine.substr(sLine.find(sBoxCall)));
    }
    if (asBoxes.size() != asExpected.size() || nBeeps != asExpected.size())
    {
        std::string s = std::to_string(asBoxes.size()) + " boxes after " + std::to_string(nBeeps) +
                        " beeps of type MB_OK, expected " + std::to_string(asExpected.size()) +
                        " of each";
        for (const std::string &sBox : asBoxes)
            s += "\n    " + sBox;
        asProblems.push_back(s);
        return;
    }
    const std::regex box("^Call user32\\.MessageBoxA\\(00000000,[0-9a-f]+ \"(.*)\"(\\.\\.\\.)?,"
                         "[0-9a-f]+ \"Zorvan example program\",00000000\\) ");
    for (size_t n = 0; n < asBoxes.size(); ++n)
    {
        std::smatch match;
        const std::string sNumber = "box " + std::to_string(n + 1);
        if (!std::regex_search(asBoxes[n], match, box))
        {
            asProblems.push_back(
                sNumber +
                " is not owner-less, MB_OK and titled \"Zorvan example program\": " + asBoxes[n]);
            continue;
        }
        std::string sShown = match[1].str();
        std::string sExpected = WineEscaped(asExpected[n]);
        if (match[2].matched)
            sExpected = sExpected.substr(0, sShown.size());
        if (sShown != sExpected)
            asProblems.push_back(sNumber + " text differs: expected \"" + sExpected +
                                 "\", shown \"" + sShown + "\"");
    }
}

} // namespace

std::vector<std::string> CaseProblems(const FileCase &c, const FinishedRun &run, BoxesShown boxes)
{
    std::vector<std::string> asProblems;
    const RunResult &result = run.result;
    if (result.bTimedOut)
        asProblems.push_back("it did not end in time and was killed");
    const std::string sEnd = result.nSignal != 0
                                 ? "ended by signal " + std::to_string(result.nSignal)
                                 : "exit code " + std::to_string(result.nExitCode);
    if (c.nSignal != 0 && result.nSignal != c.nSignal)
        asProblems.push_back(sEnd + ", expected signal " + std::to_string(c.nSignal));
    else if (c.nSignal == 0 && (result.nSignal != 0 || result.nExitCode != c.nExitCode))
        asProblems.push_back(sEnd + ", expected exit code " + std::to_string(c.nExitCode));

    /* The rate tool's measured figures are compared masked. */
    CompareStream("standard output", c.sOut,
                  c.bTimesMasked ? MaskedTimes(result.sOut) : result.sOut, asProblems);

    if (boxes == BOXES_ON_STDERR)
    {
        std::string sErr;
        for (const StderrLine &line : c.aErr)
            sErr += line.bBox ? Box(line.sText) : line.sText + "\n";
        CompareStream("standard error", sErr, result.sErr, asProblems);
    }
    else
    {
        std::vector<std::string> asBoxes, asErrLines = LinesOf(result.sErr);
        for (const StderrLine &line : c.aErr)
        {
            if (line.bBox)
                asBoxes.push_back(line.sText);
            else if (std::find(asErrLines.begin(), asErrLines.end(), line.sText) ==
                     asErrLines.end())
                asProblems.push_back("standard error lacks the line: " + line.sText);
        }
        CompareRelayBoxes(asBoxes, result.sErr, asProblems);
    }

    /* Every line of the simulated board's trace is a driver call: none of
       the program's output found its way into the driver's files,
       whatever became of standard output. */
    if (c.sDriver != "simulated" && !run.asTrace.empty())
        asProblems.push_back("the simulated board was called: " + run.asTrace.front());
    for (const std::string &sLine : run.asTrace)
        if (sLine.rfind("Zorvan", 0) != 0)
            asProblems.push_back("a trace line that is no driver call: " + sLine);
    if (c.bCheckCalls)
    {
        std::string sWhy =
            MatchCalls(c.sDriver == "simulated" ? run.asTrace : run.asRecord, c.asCalls);
        if (!sWhy.empty())
            asProblems.push_back(sWhy);
    }
    return asProblems;
}
