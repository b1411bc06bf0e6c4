/*
 * CaseFile.h - end-to-end cases kept as data: the *.test files of
 * tests/e2e/cases and the named call sequences beside them, whose format
 * tests/README.md describes. The one reader of that format: the Linux
 * case programs and the Wine runner (through ZorvanCaseList) both take
 * their cases from here.
 */
#ifndef ZORVAN_COMMON_CASE_FILE_H
#define ZORVAN_COMMON_CASE_FILE_H

#include <map>
#include <string>
#include <vector>

#include "Harness.h"

/* One line that standard error must show: a message box or another line. */
struct StderrLine
{
    bool bBox;
    std::string sText;
};

struct FileCase
{
    std::string sName;                 /* "file_case", letters, digits and '_' only */
    std::string sWhere;                /* "file.test:line" of its "test" line */
    std::string sLabels = "e2e";       /* the CTest labels, "," between: which program runs it */
    std::string sDriver = "simulated"; /* or "fake", "awkward", or "maker" (the stand-in) */
    std::string sProgram = "ZorvanExampleC"; /* or "ZorvanDmaRate" */
    bool bTimesMasked = false;               /* "times masked": MaskedTimes before comparing */
    std::vector<std::string> asArgs;
    std::vector<std::string> asEnv;
    StdoutTarget stdoutTo = STDOUT_PIPE;
    int nExitCode = 0;
    int nSignal = 0; /* the signal that must end the run, or 0 */
    std::string sOut;
    std::vector<StderrLine> aErr; /* the boxes and other lines, in order */
    int nRuns = 1;                /* each run must end as the case says */
    bool bWindows = true;         /* false: "windows no" */
    bool bLinux = true;           /* false: "linux no", a case of Windows alone */
    bool bCheckCalls = true;
    std::vector<ExpectedCall> asCalls;
};

/* A named call sequence: its calls, with {PARAMETER} where a use of it
   gives the value. */
struct CallSequence
{
    std::vector<std::string> asParameters;
    std::vector<std::string> asCalls;
};
typedef std::map<std::string, CallSequence> CallSequences;

/* The file of named sequences beside the cases. */
const char *const CALL_SEQUENCES_FILE = "call-sequences.txt";

/* Texts that many cases show, by name: a case writes \{NAME} for one in
   any text it gives with escapes. */
typedef std::map<std::string, std::string> NamedTexts;

/* The file of named texts beside the cases. */
const char *const NAMED_TEXTS_FILE = "texts.txt";

/* The texts of one file, "text NAME TEXT" a line, TEXT with escapes; a
   line it cannot read throws, naming the line. */
NamedTexts ReadNamedTexts(const std::string &sPath);

/* The sequences of one file; a line it cannot read throws, naming the
   line. */
CallSequences ReadCallSequences(const std::string &sPath);

/* The function names of a sequence's calls, in order; an unknown name
   throws. */
std::vector<std::string> SequenceCallNames(const CallSequences &sequences,
                                           const std::string &sName);

/* The cases of one file, which may use the sequences of CALL_SEQUENCES_FILE
   and the texts of NAMED_TEXTS_FILE in its folder, and whose box-usage is
   its folder's usage.txt for ZorvanExampleC, usage-NAME.txt for another
   program; a line it cannot read throws, naming the line. */
std::vector<FileCase> ReadCaseFile(const std::string &sPath);

/* The cases of every *.test file of the folder, by file name; with
   sLabels, only those of exactly these labels. */
std::vector<FileCase> ReadCaseFolder(const std::string &sFolder, const std::string &sLabels = "");

/* The rate tool's standard output with its measured figures masked, for
   a case that says "times masked": every number with a decimal point in
   it, or "inf", with the blanks before it, reads " #". */
std::string MaskedTimes(const std::string &sOut);

/* Whether the Wine runner judges the case: the simulated board or the
   stand-in for the maker's library (which the Wine runner builds for
   Windows), standard output to a pipe, an exit code, and not "windows
   no". */
bool RunsOnWindows(const FileCase &c);

#endif /* ZORVAN_COMMON_CASE_FILE_H */
