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
    std::string sName;  /* "file_case", letters, digits and '_' only */
    std::string sWhere; /* "file.test:line" of its "test" line */
    bool bFake = false;
    std::vector<std::string> asArgs;
    std::vector<std::string> asEnv;
    int nExitCode = 0;
    std::string sOut;
    std::vector<std::string> asBoxes;
    bool bCheckCalls = true;
    std::vector<ExpectedCall> asCalls;
};

/* The cases of one file; a line it cannot read throws, naming the line. */
std::vector<FileCase> ReadCaseFile(const std::string &sPath);

/* The cases of every *.test file of the folder, by file name. */
std::vector<FileCase> ReadCaseFolder(const std::string &sFolder);

#endif /* ZORVAN_E2E_CASE_FILE_H */
