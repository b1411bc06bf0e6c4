/*
 * CaseList.cpp - the Wine runner's way to the end-to-end cases: it hands
 * over the cases that Windows runs, read by the one reader of the case
 * format, in a form that bash takes without reading that format, and
 * judges each finished run by its case with the one judge (CaseJudge.h).
 *
 *   ZorvanCaseList CASES_DIR OUT_DIR
 *
 * writes one folder per case, OUT_DIR/0001, OUT_DIR/0002, ..., holding
 *   name    the test name
 *   driver  the library it runs against: simulated, or maker (the stand-in)
 *   args    the arguments, each ended by a NUL byte
 *   env     the variables NAME=VALUE, each ended by a NUL byte
 *   program the program it runs, ZorvanExampleC or ZorvanDmaRate
 * and prints how many cases it wrote and how many it left out.
 *
 *   ZorvanCaseList --judge CASES_DIR NAME RUN_DIR
 *
 * judges the run that RUN_DIR holds by the case NAME of CASES_DIR:
 *   exit        its exit code
 *   stdout.bin  its standard output
 *   stderr.txt  its standard error, with Wine's relay trace of the boxes
 *   trace.txt   the simulated board's trace, as a text-mode stream writes
 *               it (absent: no call)
 * It prints what differs from the case, one problem a line (the lines of
 * a problem after its first indented), and ends with exit code 0 when
 * nothing does, 1 when something does. A case file it cannot read, or a
 * case or run it cannot find, ends it with exit code 2 and the reason.
 */
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaseFile.h"
#include "CaseJudge.h"
#include "Files.h"

namespace
{

std::string Ended(const std::vector<std::string> &asTexts, char cEnd)
{
    std::string s;
    for (const std::string &sText : asTexts)
        s += sText + cEnd;
    return s;
}

void WriteCase(const std::filesystem::path &dir, const FileCase &c)
{
    std::filesystem::create_directories(dir);
    WriteFile((dir / "name").string(), c.sName);
    WriteFile((dir / "driver").string(), c.sDriver);
    WriteFile((dir / "args").string(), Ended(c.asArgs, '\0'));
    WriteFile((dir / "env").string(), Ended(c.asEnv, '\0'));
    WriteFile((dir / "program").string(), c.sProgram);
}

int ListCases(const std::string &sCases, const std::string &sOut)
{
    int nWritten = 0, nLeftOut = 0;
    for (const FileCase &c : ReadCaseFolder(sCases))
    {
        if (!RunsOnWindows(c))
        {
            ++nLeftOut;
            continue;
        }
        char szDir[16];
        snprintf(szDir, sizeof szDir, "%04d", ++nWritten);
        WriteCase(std::filesystem::path(sOut) / szDir, c);
    }
    printf("%d cases for Windows, %d left out\n", nWritten, nLeftOut);
    return 0;
}

int JudgeRun(const std::string &sCases, const std::string &sName, const std::string &sRun)
{
    std::vector<FileCase> aCases = ReadCaseFolder(sCases);
    auto it = std::find_if(aCases.begin(), aCases.end(),
                           [&](const FileCase &c) { return c.sName == sName; });
    if (it == aCases.end())
        throw std::runtime_error("no case " + sName + " in " + sCases);
    const std::string sExit = ReadFile(sRun + "/exit");
    if (sExit.empty() || sExit.find_first_not_of("0123456789\n") != std::string::npos)
        throw std::runtime_error("no exit code in " + sRun + "/exit");

    FinishedRun run;
    run.result.nExitCode = std::stoi(sExit);
    run.result.sOut = ReadFile(sRun + "/stdout.bin");
    run.result.sErr = ReadFile(sRun + "/stderr.txt");
    for (std::string sLine : ReadLines(sRun + "/trace.txt"))
    {
        sLine.erase(std::remove(sLine.begin(), sLine.end(), '\r'), sLine.end());
        run.asTrace.push_back(sLine);
    }
    std::vector<std::string> asProblems = CaseProblems(*it, run, BOXES_IN_RELAY_TRACE);
    for (std::string sProblem : asProblems)
    {
        for (size_t n = sProblem.find('\n'); n != std::string::npos; n = sProblem.find('\n', n + 1))
            sProblem.insert(n + 1, "  ");
        printf("%s\n", sProblem.c_str());
    }
    return asProblems.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> asArgs(argv + 1, argv + argc);
    try
    {
        if (asArgs.size() == 2 && asArgs[0] != "--judge")
            return ListCases(asArgs[0], asArgs[1]);
        if (asArgs.size() == 4 && asArgs[0] == "--judge")
            return JudgeRun(asArgs[1], asArgs[2], asArgs[3]);
        fprintf(stderr, "usage: ZorvanCaseList CASES_DIR OUT_DIR\n"
                        "       ZorvanCaseList --judge CASES_DIR NAME RUN_DIR\n");
        return 2;
    }
    catch (const std::exception &error)
    {
        fprintf(stderr, "ZorvanCaseList: %s\n", error.what());
        return 2;
    }
}
