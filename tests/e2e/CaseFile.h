/*
 * CaseFile.h - end-to-end cases kept as data: the *.test files of
 * tests/e2e/cases, whose format tests/README.md describes.
 */
#ifndef ZORVAN_E2E_CASE_FILE_H
#define ZORVAN_E2E_CASE_FILE_H

#include <string>
#include <vector>

#include "Harness.h"

struct FileCase
{
    std::string sName;                 /* "file_case", letters, digits and '_' only */
    std::string sWhere;                /* "file.test:line" of its "test" line */
    std::string sLabel = "e2e";        /* the CTest label: which test program runs it */
    std::string sDriver = "simulated"; /* or "fake", "awkward", or "maker" (the stand-in) */
    std::vector<std::string> asArgs;
    std::vector<std::string> asEnv;
    StdoutTarget stdoutTo = STDOUT_PIPE;
    int nExitCode = 0;
    int nSignal = 0; /* the signal that must end the run, or 0 */
    std::string sOut;
    std::string sErr; /* the boxes and other lines, in order */
    int nRuns = 1;    /* each run must end as the case says */
    bool bCheckCalls = true;
    std::vector<ExpectedCall> asCalls;
};

/* The cases of one file; a line it cannot read throws, naming the line. */
std::vector<FileCase> ReadCaseFile(const std::string &sPath);

/* The cases of every *.test file of the folder, by file name, that carry
   the label. */
std::vector<FileCase> ReadCaseFolder(const std::string &sFolder, const std::string &sLabel);

#endif /* ZORVAN_E2E_CASE_FILE_H */
