/*
 * CaseFile.cpp - reads the *.test files and the named call sequences
 * beside them.
 */
#include "CaseFile.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace
{

/* \n \r \t \\ and \xHH, and \{NAME}, a named text; any other backslash
   is an error. */
std::string Unescape(const std::string &sText, const std::string &sWhere,
                     const NamedTexts &texts = {})
{
    std::string s;
    for (size_t n = 0; n < sText.size(); ++n)
    {
        if (sText[n] != '\\')
        {
            s += sText[n];
            continue;
        }
        // A backslash that ends the text leaves c at '\0', which no branch takes, so it ends in
        // the "unknown escape" error. Otherwise n now stands on the character after the backslash,
        // and each branch counts from there.
        char c = n + 1 < sText.size() ? sText[++n] : '\0';
        // The closing brace is looked for only after "\{". nClose stays npos for any other escape
        // and for a "\{" that is not closed, and both then fail as unknown escapes.
        size_t nClose = c == '{' ? sText.find('}', n) : std::string::npos;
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
            // Both characters were checked as hex digits first, since stoi alone would also take a
            // sign or a blank. "\x41" gives 65, the byte 'A'; the cast lets values above 0x7F
            // through as raw bytes.
            s += (char)std::stoi(sText.substr(n + 1, 2), nullptr, 16);
            n += 2;
        }
        else if (nClose != std::string::npos)
        {
            // With n on "{", the name is what stands between the braces. The error text starts one
            // character earlier, at n - 1, so that it shows the whole "\{NAME}".
            auto it = texts.find(sText.substr(n + 1, nClose - n - 1));
            if (it == texts.end())
                throw std::runtime_error(sWhere + ": no text " +
                                         sText.substr(n - 1, nClose - n + 2) + " in " +
                                         NAMED_TEXTS_FILE);
            // The named text goes in as it is and is not unescaped again: ReadNamedTexts has
            // already done that, and a backslash in it is by now a plain character.
            s += it->second;
            n = nClose;
        }
        else
            throw std::runtime_error(sWhere + ": unknown escape in " + sText);
    }
    return s;
}

/* Every occurrence of sFrom in the text replaced by sTo. */
std::string Replaced(const std::string &sText, const std::string &sFrom, const std::string &sTo)
{
    // One pass from left to right: text put in for sFrom is not searched again, so sTo may itself
    // contain sFrom. sFrom must not be empty, because a match of no length would never move n on.
    std::string s;
    for (size_t n = 0; n < sText.size(); ++n)
    {
        if (sText.compare(n, sFrom.size(), sFrom) == 0)
        {
            s += sTo;
            // One less than the length, because the loop's own ++n adds the last step.
            n += sFrom.size() - 1;
        }
        else
            s += sText[n];
    }
    return s;
}

// Makes a case name of letters, digits and '_' by turning every other byte into '_', one for one,
// so the length stays: "args_no slot, twice" becomes "args_no_slot__twice".
std::string NameOf(const std::string &sText)
{
    std::string s = sText;
    for (char &c : s)
        if (!isalnum((unsigned char)c))
            c = '_';
    return s;
}

/* The words of a text, split at spaces. */
std::vector<std::string> WordsOf(const std::string &sText)
{
    std::vector<std::string> asWords;
    size_t nAt = 0;
    while (nAt < sText.size())
    {
        // find gives npos after the last word, and min turns that into the end of the text.
        // Several spaces in a row give nEnd == nAt and no empty word; a tab is not a separator and
        // stays inside its word.
        size_t nEnd = std::min(sText.find(' ', nAt), sText.size());
        if (nEnd > nAt)
            asWords.push_back(sText.substr(nAt, nEnd - nAt));
        nAt = nEnd + 1;
    }
    return asWords;
}

/* The lines "stdout", "signal", "label", "driver" and "program" take a
   word of these. */
template <typename T> struct Word
{
    const char *szWord;
    T value;
};

// Looks a word up in one of the tables below and gives its value. The words passed over are
// collected on the way, so the error can list everything the table allows. Upper and lower case
// differ.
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
// In this table and the next two the value carries nothing: OneOf is called on them only for the
// error it throws on an unknown word, and its result is dropped.
const Word<bool> LABEL_WORDS[] = {{"e2e", true}, {"interrupt", true}, {"maker", true}};
const Word<bool> DRIVER_WORDS[] = {
    {"simulated", true}, {"fake", true}, {"awkward", true}, {"maker", true}};
const Word<bool> PROGRAM_WORDS[] = {{"ZorvanExampleC", true}, {"ZorvanDmaRate", true}};

/* One statement: a word, one space, and the rest of the line. */
struct Line
{
    std::string sWord;
    // Everything after the first space, further spaces included, so that an "out" or "arg" line
    // keeps leading and trailing blanks of its text.
    std::string sRest;
    // "file:line", the start of every error about this statement.
    std::string sWhere;
};

/* The number of an "exit", "runs" or "repeat" line: decimal digits alone,
   from nLowest to nHighest. */
int NumberOf(const Line &line, int nLowest, int nHighest)
{
    const std::string &sText = line.sRest;
    // At most nine digits, so that the largest, 999999999, still fits an int and stoi below cannot
    // overflow. The test on bDigits comes first in the condition, so stoi never sees an empty or
    // non-numeric text.
    bool bDigits = !sText.empty() && sText.size() <= 9 &&
                   std::all_of(sText.begin(), sText.end(),
                               [](char c) { return isdigit((unsigned char)c) != 0; });
    if (!bDigits || std::stoi(sText) < nLowest || std::stoi(sText) > nHighest)
        throw std::runtime_error(line.sWhere + ": " + line.sWord + " needs a number from " +
                                 std::to_string(nLowest) + " to " + std::to_string(nHighest) +
                                 ": " + sText);
    return std::stoi(sText);
}

/* The file's statements, comments and empty lines left out. */
std::vector<Line> StatementsOf(const std::string &sPath)
{
    // Binary, so the bytes arrive alike on every platform; the carriage return of a CRLF line is
    // taken off below.
    std::ifstream file(sPath, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + sPath);
    const std::string sFile = std::filesystem::path(sPath).filename().string();
    std::vector<Line> aLines;
    std::string sText;
    // nLine counts comments and empty lines too, so that sWhere names the line an editor shows.
    for (int nLine = 1; std::getline(file, sText); ++nLine)
    {
        if (!sText.empty() && sText.back() == '\r')
            sText.pop_back();
        // Only a '#' in the first column starts a comment; later in a line it is part of the text.
        if (sText.empty() || sText[0] == '#')
            continue;
        Line line;
        line.sWhere = sFile + ":" + std::to_string(nLine);
        size_t nSpace = sText.find(' ');
        line.sWord = sText.substr(0, nSpace);
        line.sRest = nSpace == std::string::npos ? "" : sText.substr(nSpace + 1);
        aLines.push_back(line);
    }
    return aLines;
}

/* The labels of a "label" line, "," between. */
std::string LabelsOf(const Line &line)
{
    std::string sLabels;
    for (const std::string &sWord : WordsOf(line.sRest))
    {
        // Checks the word only; an unknown label throws here.
        OneOf(LABEL_WORDS, sWord, line.sWhere);
        sLabels += (sLabels.empty() ? "" : ",") + sWord;
    }
    if (sLabels.empty())
        throw std::runtime_error(line.sWhere + ": label needs a word");
    return sLabels;
}

// Compares whole labels, not parts of the text: the list is split at its commas first, so a label
// that merely contains sLabel does not count.
bool HasLabel(const std::string &sLabels, const std::string &sLabel)
{
    std::vector<std::string> asLabels = WordsOf(Replaced(sLabels, ",", " "));
    return std::find(asLabels.begin(), asLabels.end(), sLabel) != asLabels.end();
}

/* The calls of "calls NAME PARAMETER=VALUE...": each parameter given once,
   and no other. */
std::vector<std::string> UseOf(const CallSequences &sequences, const Line &line)
{
    std::vector<std::string> asWords = WordsOf(line.sRest);
    auto it = sequences.find(asWords.empty() ? "" : asWords[0]);
    if (it == sequences.end())
        throw std::runtime_error(line.sWhere +
                                 ": calls takes none, any or the name of a sequence of " +
                                 CALL_SEQUENCES_FILE + ": " + line.sRest);
    const CallSequence &sequence = it->second;
    // A copy, so that the stored sequence keeps its {NAME} places for the next use with other
    // values.
    std::vector<std::string> asCalls = sequence.asCalls;
    std::vector<std::string> asGiven;
    for (size_t n = 1; n < asWords.size(); ++n)
    {
        // The first "=" parts name and value, so a value may contain "=" itself. It cannot contain
        // a space, since the line was already split there.
        size_t nEqual = asWords[n].find('=');
        std::string sName = asWords[n].substr(0, nEqual);
        if (nEqual == std::string::npos ||
            std::find(sequence.asParameters.begin(), sequence.asParameters.end(), sName) ==
                sequence.asParameters.end() ||
            std::find(asGiven.begin(), asGiven.end(), sName) != asGiven.end())
            throw std::runtime_error(line.sWhere + ": " + asWords[n] + " is not a parameter of " +
                                     asWords[0] + " given once");
        asGiven.push_back(sName);
        // Puts the value in wherever the calls have the name in braces: with "nSlot=2", a call
        // "Open nSlot={nSlot}" becomes "Open nSlot=2".
        for (std::string &sCall : asCalls)
            sCall = Replaced(sCall, "{" + sName + "}", asWords[n].substr(nEqual + 1));
    }
    // Each name given is known and was given once, so equal counts mean that no parameter was left
    // out.
    if (asGiven.size() != sequence.asParameters.size())
        throw std::runtime_error(line.sWhere + ": " + asWords[0] + " needs every parameter of " +
                                 std::to_string(sequence.asParameters.size()));
    return asCalls;
}

/* Every {NAME} of a sequence's call is a parameter of the sequence. */
void CheckParameters(const CallSequence &sequence, const std::string &sCall,
                     const std::string &sWhere)
{
    // Run while the sequences are read, so a misspelt parameter is reported at its own line
    // instead of staying in an expected call as literal text that no trace would match.
    for (size_t n = sCall.find('{'); n != std::string::npos; n = sCall.find('{', n + 1))
    {
        std::string sName = sCall.substr(n + 1, sCall.find('}', n) - n - 1);
        if (std::find(sequence.asParameters.begin(), sequence.asParameters.end(), sName) ==
            sequence.asParameters.end())
            throw std::runtime_error(sWhere + ": {" + sName +
                                     "} is not a parameter of the sequence");
    }
}

/* Adds one out or call line to the case, in round nRound of a repeat
   (0: not repeated). */
void Expect(FileCase &c, const Line &line, int nRound, const NamedTexts &texts)
{
    // The round is put in before the escapes are read, so a "%n" inside a named text stays as it
    // is. In round 3, "out pass %n\n" adds "pass 3" and a line end. Outside a repeat "%n" is
    // ordinary text.
    std::string sText =
        nRound > 0 ? Replaced(line.sRest, "%n", std::to_string(nRound)) : line.sRest;
    // Only out texts have escapes; a call is kept as written, for MatchCalls to read. Callers pass
    // no other words than these two.
    if (line.sWord == "out")
        c.sOut += Unescape(sText, line.sWhere, texts);
    else
        c.asCalls.push_back(sText);
}

// Gives a whole file as its bytes, carriage returns included. A file that cannot be opened also
// leaves the text empty, so one check covers both a missing and an empty file.
std::string TextOf(const std::string &sPath)
{
    std::ifstream file(sPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (text.str().empty())
        throw std::runtime_error("no text in " + sPath);
    return text.str();
}

} // namespace

// Splits each "text" line at the first space after the name; later spaces belong to the text. A
// name used twice throws rather than replacing the first text.
NamedTexts ReadNamedTexts(const std::string &sPath)
{
    NamedTexts texts;
    for (const Line &line : StatementsOf(sPath))
    {
        size_t nSpace = line.sRest.find(' ');
        std::string sName = line.sRest.substr(0, nSpace);
        if (line.sWord != "text")
            throw std::runtime_error(line.sWhere + ": unknown line: " + line.sWord + " " +
                                     line.sRest);
        if (nSpace == std::string::npos || sName.empty() || texts.count(sName) != 0)
            throw std::runtime_error(line.sWhere + ": a text needs a name of its own and a text");
        // No texts are passed on, so a named text cannot use another: a "\{NAME}" in this file
        // throws.
        texts[sName] = Unescape(line.sRest.substr(nSpace + 1), line.sWhere);
    }
    return texts;
}

// Reads the blocks from "sequence" to "end". pOpen is the block being filled, or null between
// blocks, and decides which words are allowed: a "sequence" inside a block, or a "call" outside
// one, falls through to the "unknown line" error.
CallSequences ReadCallSequences(const std::string &sPath)
{
    CallSequences sequences;
    CallSequence *pOpen = nullptr;
    for (const Line &line : StatementsOf(sPath))
    {
        if (line.sWord == "sequence" && pOpen == nullptr)
        {
            std::vector<std::string> asWords = WordsOf(line.sRest);
            // "none" and "any" have a meaning of their own on a case's "calls" line, so a sequence
            // of that name could not be used.
            if (asWords.empty() || asWords[0] == "none" || asWords[0] == "any" ||
                sequences.count(asWords[0]) != 0)
                throw std::runtime_error(line.sWhere + ": a sequence needs a name of its own");
            // The pointer stays good while the block is filled, as a std::map does not move its
            // elements.
            pOpen = &sequences[asWords[0]];
            pOpen->asParameters.assign(asWords.begin() + 1, asWords.end());
        }
        else if (line.sWord == "call" && pOpen != nullptr)
        {
            CheckParameters(*pOpen, line.sRest, line.sWhere);
            pOpen->asCalls.push_back(line.sRest);
        }
        else if (line.sWord == "calls" && pOpen != nullptr)
        {
            /* The calls of a sequence named before, its parameters given
               values or the {NAME} of this sequence's own. */
            std::vector<std::string> asCalls = UseOf(sequences, line);
            // After the values are put in, any {NAME} left must belong to the open sequence,
            // because only its own users can fill it.
            for (const std::string &sCall : asCalls)
                CheckParameters(*pOpen, sCall, line.sWhere);
            pOpen->asCalls.insert(pOpen->asCalls.end(), asCalls.begin(), asCalls.end());
        }
        else if (line.sWord == "end" && pOpen != nullptr)
            pOpen = nullptr;
        else
            throw std::runtime_error(line.sWhere + ": unknown line: " + line.sWord + " " +
                                     line.sRest);
    }
    if (pOpen != nullptr)
        throw std::runtime_error(sPath + ": the last sequence has no \"end\"");
    return sequences;
}

// A stored call reads "Name arg=value ...", so its name ends at the first space; without one the
// whole call is the name.
std::vector<std::string> SequenceCallNames(const CallSequences &sequences, const std::string &sName)
{
    auto it = sequences.find(sName);
    if (it == sequences.end())
        throw std::runtime_error("no call sequence " + sName);
    std::vector<std::string> asNames;
    for (const std::string &sCall : it->second.asCalls)
        asNames.push_back(sCall.substr(0, sCall.find(' ')));
    return asNames;
}

// Reads the statements in one pass, with bOpen telling whether a test is open and nRepeat whether
// a repeat block is. Each line acts on the last case in aCases. Sequences and named texts are
// loaded first, since lines that use them are resolved at once.
std::vector<FileCase> ReadCaseFile(const std::string &sPath)
{
    const std::filesystem::path path(sPath);
    const std::filesystem::path folder = path.parent_path();
    const std::string sFile = path.filename().string();
    std::vector<Line> aLines = StatementsOf(sPath);
    /* Each program's usage text: usage.txt is ZorvanExampleC's. */
    auto UsageOf = [&folder](const std::string &sProgram)
    {
        // The usage text is read when its line is met, for the program set by then, so a "program"
        // line must stand before "box-usage" or "out-usage".
        return TextOf(
            (folder / (sProgram == "ZorvanExampleC" ? "usage.txt" : "usage-" + sProgram + ".txt"))
                .string());
    };
    CallSequences sequences;
    // Both files are optional. Without them the maps stay empty, and only a case that names a
    // sequence or a text fails.
    if (std::filesystem::exists(folder / CALL_SEQUENCES_FILE))
        sequences = ReadCallSequences((folder / CALL_SEQUENCES_FILE).string());
    NamedTexts texts;
    if (std::filesystem::exists(folder / NAMED_TEXTS_FILE))
        texts = ReadNamedTexts((folder / NAMED_TEXTS_FILE).string());

    std::vector<FileCase> aCases;
    std::string sFileLabels = "e2e";
    bool bOpen = false;
    bool bNoCalls = false; /* "calls none" said */
    int nRepeat = 0;
    std::vector<Line> aRepeated;
    for (const Line &line : aLines)
    {
        // A label line before the first test sets the labels that every case of the file starts
        // with. Inside a test it replaces them for that case alone; between tests it is an error.
        if (line.sWord == "label" && !bOpen && aCases.empty())
        {
            sFileLabels = LabelsOf(line);
            continue;
        }
        if (line.sWord == "test")
        {
            if (bOpen)
                throw std::runtime_error(line.sWhere + ": \"test\" before \"end\"");
            bOpen = true;
            bNoCalls = false;
            FileCase c;
            // The file's stem goes in front: "test no slot" in args.test becomes "args_no_slot".
            c.sName = NameOf(path.stem().string() + "_" + line.sRest);
            c.sWhere = line.sWhere;
            c.sLabels = sFileLabels;
            aCases.push_back(c);
            continue;
        }
        if (!bOpen)
            throw std::runtime_error(line.sWhere + ": outside a test: " + line.sWord + " " +
                                     line.sRest);
        // Taken anew for each line, since push_back for a new test may move the cases.
        FileCase &c = aCases.back();
        // Between "repeat" and "done" lines are only stored. Any word but out and call throws,
        // "end" and a second "repeat" too, so blocks do not nest and no test closes with one open.
        if (nRepeat > 0 && line.sWord != "done")
        {
            if (line.sWord != "out" && line.sWord != "call")
                throw std::runtime_error(line.sWhere + ": only out and call repeat");
            aRepeated.push_back(line);
        }
        else if (line.sWord == "end")
        {
            /* The stand-in keeps no record of its calls, and its cases are
               run by the stand-in's own test programs. */
            if ((c.sDriver == "maker") != HasLabel(c.sLabels, "maker"))
                throw std::runtime_error(c.sWhere +
                                         ": the label maker is for the cases of driver maker");
            if (c.sDriver == "maker")
                c.bCheckCalls = false;
            // After the step above on purpose: bCheckCalls is false by now for driver maker as
            // well as for "calls any", and "calls none" contradicts both.
            if (bNoCalls && (!c.asCalls.empty() || !c.bCheckCalls))
                throw std::runtime_error(c.sWhere + ": calls none, yet calls are listed");
            bOpen = false;
        }
        else if (line.sWord == "driver")
        {
            OneOf(DRIVER_WORDS, line.sRest, line.sWhere);
            c.sDriver = line.sRest;
        }
        else if (line.sWord == "program")
        {
            OneOf(PROGRAM_WORDS, line.sRest, line.sWhere);
            c.sProgram = line.sRest;
        }
        else if (line.sWord == "times" && line.sRest == "masked")
            c.bTimesMasked = true;
        else if (line.sWord == "args")
        {
            // Plain words without escapes, one argument each; an argument with a space or an
            // escape, or an empty one, needs an "arg" line.
            for (const std::string &sWord : WordsOf(line.sRest))
                c.asArgs.push_back(sWord);
        }
        else if (line.sWord == "arg")
            c.asArgs.push_back(Unescape(line.sRest, line.sWhere, texts));
        else if (line.sWord == "env")
            c.asEnv.push_back(Unescape(line.sRest, line.sWhere, texts));
        else if (line.sWord == "label")
            c.sLabels = LabelsOf(line);
        else if (line.sWord == "stdout")
            c.stdoutTo = OneOf(STDOUT_WORDS, line.sRest, line.sWhere);
        else if (line.sWord == "exit")
            c.nExitCode = NumberOf(line, 0, 255);
        else if (line.sWord == "runs")
            c.nRuns = NumberOf(line, 1, 10000);
        else if (line.sWord == "signal")
            c.nSignal = OneOf(SIGNAL_WORDS, line.sRest, line.sWhere);
        else if (line.sWord == "box")
            c.aErr.push_back({true, Unescape(line.sRest, line.sWhere, texts)});
        else if (line.sWord == "box-usage" && line.sRest.empty())
            c.aErr.push_back({true, UsageOf(c.sProgram)});
        else if (line.sWord == "out-usage" && line.sRest.empty())
            c.sOut += Replaced(UsageOf(c.sProgram), "\r\n", "\n");
        else if (line.sWord == "err")
            c.aErr.push_back({false, Unescape(line.sRest, line.sWhere, texts)});
        else if (line.sWord == "calls" && line.sRest == "any")
        {
            // Refuses "calls any" after listed calls; the branch further down refuses the opposite
            // order.
            if (!c.asCalls.empty())
                throw std::runtime_error(line.sWhere + ": calls any, yet calls are listed");
            c.bCheckCalls = false;
        }
        else if (line.sWord == "calls" && line.sRest == "none")
            bNoCalls = true;
        else if ((line.sWord == "call" || line.sWord == "calls") && !c.bCheckCalls)
            throw std::runtime_error(line.sWhere + ": calls any, yet calls are listed");
        else if ((line.sWord == "call" || line.sWord == "calls") && c.sDriver == "maker")
            throw std::runtime_error(line.sWhere + ": the stand-in shows no calls");
        else if (line.sWord == "calls")
        {
            // Added after the calls listed so far, so a case may mix single calls and sequences,
            // in the order of its lines.
            for (const std::string &sCall : UseOf(sequences, line))
                c.asCalls.push_back(sCall);
        }
        else if (line.sWord == "out" || line.sWord == "call")
            Expect(c, line, 0, texts);
        else if (line.sWord == "repeat")
        {
            // The lowest count is 1 because 0 in nRepeat means that no block is open.
            nRepeat = NumberOf(line, 1, 10000);
            aRepeated.clear();
        }
        else if (line.sWord == "done")
        {
            // The whole block runs once per round, not each line nRepeat times: "repeat 2" over
            // "out a%n" and "out b%n" gives "a1b1a2b2".
            for (int nRound = 1; nRound <= nRepeat; ++nRound)
                for (const Line &repeated : aRepeated)
                    Expect(c, repeated, nRound, texts);
            nRepeat = 0;
        }
        else if (line.sWord == "windows" && line.sRest == "no")
            c.bWindows = false;
        else if (line.sWord == "linux" && line.sRest == "no")
            c.bLinux = false;
        else
            throw std::runtime_error(line.sWhere + ": unknown line: " + line.sWord + " " +
                                     line.sRest);
    }
    // Catches an unclosed repeat as well, since "end" is not accepted inside one.
    if (bOpen)
        throw std::runtime_error(sFile + ": the last test has no \"end\"");
    return aCases;
}

// Reads every *.test file directly in the folder, not in subfolders, and filters afterwards, so a
// faulty file throws whatever sLabels asks for. The labels are compared as one text: "e2e" does
// not pick a case labelled "e2e,interrupt".
std::vector<FileCase> ReadCaseFolder(const std::string &sFolder, const std::string &sLabels)
{
    std::vector<std::string> asFiles;
    for (const auto &entry : std::filesystem::directory_iterator(sFolder))
        if (entry.path().extension() == ".test")
            asFiles.push_back(entry.path().string());
    // The directory iterator promises no order; sorting gives the same order of cases on every
    // run.
    std::sort(asFiles.begin(), asFiles.end());
    std::vector<FileCase> aCases;
    for (const std::string &sFile : asFiles)
    {
        for (const FileCase &c : ReadCaseFile(sFile))
            if (sLabels.empty() || c.sLabels == sLabels)
                aCases.push_back(c);
    }
    return aCases;
}

// bLinux plays no part here: a case with "linux no" is judged by the same conditions as any other.
bool RunsOnWindows(const FileCase &c)
{
    return c.bWindows && (c.sDriver == "simulated" || c.sDriver == "maker") &&
           c.stdoutTo == STDOUT_PIPE && c.nSignal == 0;
}

// Copies the text byte by byte and puts " #" in place of each figure with the blanks before it, so
// a change of column width does not show either. "rate   12.50 MB/s" becomes "rate # MB/s"; "slot
// 12" stays, having no point.
std::string MaskedTimes(const std::string &sOut)
{
    std::string s;
    for (size_t n = 0; n < sOut.size();)
    {
        /* Blanks, then digits with a point among them, or "inf". */
        size_t nFigure = sOut.find_first_not_of(' ', n);
        // nEnd equal to nFigure means that no figure starts here. This also covers blanks that end
        // the text, where both are npos.
        size_t nEnd = nFigure;
        // At least one blank must come before a figure; digits that follow a letter or a line end
        // directly are copied.
        if (nFigure != std::string::npos && nFigure > n)
        {
            if (sOut.compare(nFigure, 3, "inf") == 0)
                nEnd = nFigure + 3;
            else
            {
                size_t nPoint = sOut.find_first_not_of("0123456789", nFigure);
                // Digits are needed on both sides of the point, so a whole number that ends a
                // sentence, as in "slot 3.", is not masked.
                bool bFigure = nPoint != std::string::npos && nPoint > nFigure &&
                               sOut[nPoint] == '.' && nPoint + 1 < sOut.size() &&
                               isdigit((unsigned char)sOut[nPoint + 1]);
                nEnd = bFigure ? sOut.find_first_not_of("0123456789", nPoint + 1) : nFigure;
            }
        }
        if (nEnd != nFigure)
        {
            s += " #";
            // npos here means that the figure runs to the end of the text.
            n = nEnd == std::string::npos ? sOut.size() : nEnd;
        }
        else
            s += sOut[n++];
    }
    return s;
}
