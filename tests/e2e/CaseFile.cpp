/*
 * CaseFile.cpp - reads the *.test files. The Wine runner reads the same
 * files in bash: a change to the format goes to both readers.
 */
#include "CaseFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <stdexcept>

namespace
{

/* \n \r \t \\ and \xHH; any other backslash is an error. */
std::string Unescape(const std::string &sText, const std::string &sWhere)
{
    std::string s;
    for (size_t n = 0; n < sText.size(); ++n)
    {
        if (sText[n] != '\\')
        {
            s += sText[n];
            continue;
        }
        // A backslash at the very end of the text leaves c at '\0', which matches no escape and so
        // falls through to the throw. Otherwise n now stands on the letter after the backslash.
        char c = n + 1 < sText.size() ? sText[++n] : '\0';
        if (c == 'n')
            s += '\n';
        else if (c == 'r')
            s += '\r';
        else if (c == 't')
            s += '\t';
        else if (c == '\\')
            s += '\\';
        else if (c == 'x' && n + 2 < sText.size() && isxdigit((unsigned char)sText[n + 1]) &&
                 isxdigit((unsigned char)sText[n + 2]))
        {
            // Both digits were checked above, so stoi cannot fail here. With "\x41" n stands on
            // the x, the two characters after it are "41", and the byte 65, 'A', is added. Moving
            // n by 2 puts it on the last digit, and the loop's own step goes past it.
            s += (char)std::stoi(sText.substr(n + 1, 2), nullptr, 16);
            n += 2;
        }
        else
            throw std::runtime_error(sWhere + ": unknown escape in " + sText);
    }
    return s;
}

/* Every %n of the text replaced by nRound. */
std::string InRound(const std::string &sText, int nRound)
{
    std::string s;
    for (size_t n = 0; n < sText.size(); ++n)
    {
        // Near the end compare takes what is left, so a lone % as the last character is no match
        // and is copied. In round 3 "#%n" becomes "#3"; the extra step of n passes over the letter
        // n.
        if (sText.compare(n, 2, "%n") == 0)
        {
            s += std::to_string(nRound);
            ++n;
        }
        else
            s += sText[n];
    }
    return s;
}

// Each byte that is not a letter or digit turns into '_', so the length stays the same: "a_read
// reg" gives "a_read_reg". The cast is needed because isalnum is undefined for negative char
// values.
std::string NameOf(const std::string &sText)
{
    std::string s = sText;
    for (char &c : s)
        if (!isalnum((unsigned char)c))
            c = '_';
    return s;
}

/* The lines "stdout" and "signal" take a word of these. */
template <typename T> struct Word
{
    const char *szWord;
    T value;
};

// Returns the value that belongs to the word, or throws with the place and the list of accepted
// words. The array is taken by reference so that N is deduced and a table can grow without a count
// to keep in step.
template <typename T, size_t N>
T OneOf(const Word<T> (&aWords)[N], const std::string &sText, const std::string &sWhere)
{
    std::string sKnown;
    for (const Word<T> &word : aWords)
    {
        if (sText == word.szWord)
            return word.value;
        sKnown += std::string(" ") + word.szWord;
    }
    throw std::runtime_error(sWhere + ": \"" + sText + "\" is not one of" + sKnown);
}

const Word<StdoutTarget> STDOUT_WORDS[] = {
    {"pipe", STDOUT_PIPE},
    {"full", STDOUT_FULL_DEVICE},
    {"closed", STDOUT_CLOSED},
    {"reader-gone", STDOUT_READER_GONE},
    {"reader-gone-sigpipe-ignored", STDOUT_READER_GONE_SIGPIPE_IGNORED}};
const Word<int> SIGNAL_WORDS[] = {{"PIPE", SIGPIPE}, {"ABRT", SIGABRT}, {"SEGV", SIGSEGV}};
// The values of this table and of DRIVER_WORDS are not read: ReadCaseFile calls OneOf on them only
// for its throw on an unlisted word. The label maker is not listed because the driver line sets
// it.
const Word<bool> LABEL_WORDS[] = {{"e2e", true}, {"interrupt", true}};
const Word<bool> DRIVER_WORDS[] = {
    {"simulated", true}, {"fake", true}, {"awkward", true}, {"maker", true}};

// One line split at its first space. It carries its own place because a repeated line is unescaped
// only at "done", and an error found then must still name the line it stands on.
struct Line
{
    std::string sWord;
    std::string sRest;
    std::string sWhere;
};

/* Adds one out or call line to the case. */
void Expect(FileCase &c, const Line &line, int nRound)
{
    // The round number goes in before the escapes are read, so "\x25n" still gives a literal %n
    // inside a repeat. Round 0 stands for a line outside a repeat, where %n is left as it is. Call
    // texts are never unescaped.
    std::string sText = nRound > 0 ? InRound(line.sRest, nRound) : line.sRest;
    if (line.sWord == "out")
        c.sOut += Unescape(sText, line.sWhere);
    else
        c.asCalls.push_back(sText);
}

} // namespace

// Works line by line with two pieces of state: bOpen, set between "test" and "end", and nRepeat,
// above 0 while lines are being collected for a repeat. Other lines change the case opened last:
// texts, arguments and calls add up in file order, while a second "exit" or "signal" replaces the
// first.
std::vector<FileCase> ReadCaseFile(const std::string &sPath)
{
    std::ifstream file(sPath, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + sPath);
    const std::filesystem::path path(sPath);
    const std::string sFile = path.filename().string();

    std::vector<FileCase> aCases;
    bool bOpen = false;
    int nRepeat = 0;
    std::vector<Line> aRepeated;
    std::string sText;
    for (int nLine = 1; std::getline(file, sText); ++nLine)
    {
        // The file is opened in binary, so a CR before the line end arrives here on every
        // platform. Just one is dropped; a text that must end in CR writes it as \r.
        if (!sText.empty() && sText.back() == '\r')
            sText.pop_back();
        // Skipped lines still count in nLine, so places match what an editor shows. Only a # in
        // the first column makes a comment; "out #1" is data.
        if (sText.empty() || sText[0] == '#')
            continue;
        Line line;
        line.sWhere = sFile + ":" + std::to_string(nLine);
        // Only the first space separates, so "out  x" keeps its second space as output. Without a
        // space the whole line is the word and the rest is empty.
        size_t nSpace = sText.find(' ');
        line.sWord = sText.substr(0, nSpace);
        line.sRest = nSpace == std::string::npos ? "" : sText.substr(nSpace + 1);
        if (line.sWord == "test")
        {
            if (bOpen)
                throw std::runtime_error(line.sWhere + ": \"test\" before \"end\"");
            bOpen = true;
            FileCase c;
            c.sName = NameOf(path.stem().string() + "_" + line.sRest);
            c.sWhere = line.sWhere;
            aCases.push_back(c);
            continue;
        }
        if (!bOpen)
            throw std::runtime_error(line.sWhere + ": outside a test: " + sText);
        // Fetched anew for each line, since adding a case may move the vector's elements and leave
        // an older reference dangling.
        FileCase &c = aCases.back();
        // While collecting, everything but out, call and "done" is refused, which also rules out a
        // repeat inside a repeat and an "end" before its "done".
        if (nRepeat > 0 && line.sWord != "done")
        {
            if (line.sWord != "out" && line.sWord != "call")
                throw std::runtime_error(line.sWhere + ": only out and call repeat");
            aRepeated.push_back(line);
        }
        else if (line.sWord == "end")
            bOpen = false;
        else if (line.sWord == "driver")
        {
            OneOf(DRIVER_WORDS, line.sRest, line.sWhere);
            c.sDriver = line.sRest;
            /* The stand-in keeps no record of its calls, and its cases are
               run by the stand-in's own test program. */
            if (c.sDriver == "maker")
            {
                c.bCheckCalls = false;
                c.sLabel = "maker";
            }
        }
        else if (line.sWord == "args")
        {
            // Splits at spaces without making empty arguments: in "7  READ_REG" the pieces end at
            // 1, 2 and 11, and the middle one is empty and dropped. An empty argument, or one with
            // a space or an escape in it, needs an "arg" line.
            size_t nAt = 0;
            while (nAt < line.sRest.size())
            {
                size_t nEnd = std::min(line.sRest.find(' ', nAt), line.sRest.size());
                if (nEnd > nAt)
                    c.asArgs.push_back(line.sRest.substr(nAt, nEnd - nAt));
                nAt = nEnd + 1;
            }
        }
        else if (line.sWord == "arg")
            c.asArgs.push_back(Unescape(line.sRest, line.sWhere));
        else if (line.sWord == "env")
            c.asEnv.push_back(Unescape(line.sRest, line.sWhere));
        else if (line.sWord == "label")
        {
            OneOf(LABEL_WORDS, line.sRest, line.sWhere);
            // Catches a label that follows "driver maker"; one that comes before it is overwritten
            // by the driver line.
            if (c.sDriver == "maker")
                throw std::runtime_error(line.sWhere + ": a maker case has the label maker");
            c.sLabel = line.sRest;
        }
        else if (line.sWord == "stdout")
            c.stdoutTo = OneOf(STDOUT_WORDS, line.sRest, line.sWhere);
        else if (line.sWord == "exit")
            c.nExitCode = std::stoi(line.sRest);
        else if (line.sWord == "runs")
        {
            c.nRuns = std::stoi(line.sRest);
            if (c.nRuns < 1)
                throw std::runtime_error(line.sWhere + ": runs needs 1 or more");
        }
        else if (line.sWord == "signal")
            c.nSignal = OneOf(SIGNAL_WORDS, line.sRest, line.sWhere);
        else if (line.sWord == "box")
            c.sErr += Box(Unescape(line.sRest, line.sWhere));
        else if (line.sWord == "box-usage")
            c.sErr += Box(UsageText());
        else if (line.sWord == "err")
            c.sErr += Unescape(line.sRest, line.sWhere) + "\n";
        else if (line.sWord == "calls" && line.sRest == "any")
            c.bCheckCalls = false;
        else if (line.sWord == "calls" && line.sRest == "none")
            c.asCalls.clear();
        else if (line.sWord == "call" && c.sDriver == "maker")
            throw std::runtime_error(line.sWhere + ": the stand-in shows no calls");
        else if (line.sWord == "out" || line.sWord == "call")
            Expect(c, line, 0);
        else if (line.sWord == "repeat")
        {
            nRepeat = std::stoi(line.sRest);
            aRepeated.clear();
        }
        else if (line.sWord == "done")
        {
            // Rounds are the outer loop, so "out a%n" and "out b%n" repeated twice give a1, b1,
            // a2, b2.
            for (int nRound = 1; nRound <= nRepeat; ++nRound)
                for (const Line &repeated : aRepeated)
                    Expect(c, repeated, nRound);
            nRepeat = 0;
        }
        else if (line.sWord != "windows" || line.sRest != "no")
            throw std::runtime_error(line.sWhere + ": unknown line: " + sText);
    }
    // A file that stops inside a repeat ends up here too, as its test is still open.
    if (bOpen)
        throw std::runtime_error(sFile + ": the last test has no \"end\"");
    return aCases;
}

std::vector<FileCase> ReadCaseFolder(const std::string &sFolder, const std::string &sLabel)
{
    std::vector<std::string> asFiles;
    for (const auto &entry : std::filesystem::directory_iterator(sFolder))
        if (entry.path().extension() == ".test")
            asFiles.push_back(entry.path().string());
    // A directory is listed in no fixed order; sorting keeps the order of the cases the same on
    // every machine.
    std::sort(asFiles.begin(), asFiles.end());
    std::vector<FileCase> aCases;
    for (const std::string &sFile : asFiles)
    {
        // Each file is read whole before the label is looked at, so a bad line throws even when it
        // belongs to a case with another label.
        for (const FileCase &c : ReadCaseFile(sFile))
            if (c.sLabel == sLabel)
                aCases.push_back(c);
    }
    return aCases;
}
