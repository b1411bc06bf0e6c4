/*
 * CaseList.cpp - hands the end-to-end cases that Windows runs to the Wine
 * runner, read by the one reader of the case format, in a form that bash
 * takes without reading that format:
 *
 *   ZorvanCaseList CASES_DIR OUT_DIR
 *
 * writes one folder per case, OUT_DIR/0001, OUT_DIR/0002, ..., holding
 *   name    the test name
 *   driver  the library it runs against: simulated, or maker (the stand-in)
 *   exit    the expected exit code
 *   args    the arguments, each ended by a NUL byte
 *   env     the variables NAME=VALUE, each ended by a NUL byte
 *   out     the expected standard output, byte for byte
 *   boxes   the message boxes' texts, each ended by a NUL byte
 *   errs    the other lines of standard error, each ended by a NUL byte
 *   calls   the expected calls, one a line; absent when they are not checked
 *   program the program's name, ZorvanExampleC or ZorvanDmaRate
 *   timed   present when the figures of standard output are masked
 *           (MaskedTimes, tests/common/Harness.h)
 * and prints how many cases it wrote and how many it left out. A case file
 * it cannot read ends it with exit code 1 and the reader's reason.
 *
 *   ZorvanCaseList --mask-times FILE
 *
 * writes FILE's text to standard output with its measured figures masked,
 * as the cases that say "times masked" compare it (MaskedTimes).
 */
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CaseFile.h"

namespace
{

void WriteFile(const std::filesystem::path &path, const std::string &sText)
{
    std::ofstream file(path, std::ios::binary);
    file << sText;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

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
    std::vector<std::string> asBoxes, asErrs;
    for (const StderrLine &line : c.aErr)
        (line.bBox ? asBoxes : asErrs).push_back(line.sText);
    WriteFile(dir / "name", c.sName);
    WriteFile(dir / "driver", c.sDriver);
    WriteFile(dir / "exit", std::to_string(c.nExitCode));
    WriteFile(dir / "args", Ended(c.asArgs, '\0'));
    WriteFile(dir / "env", Ended(c.asEnv, '\0'));
    WriteFile(dir / "out", c.sOut);
    WriteFile(dir / "boxes", Ended(asBoxes, '\0'));
    WriteFile(dir / "errs", Ended(asErrs, '\0'));
    if (c.bCheckCalls)
        WriteFile(dir / "calls", Ended(c.asCalls, '\n'));
    WriteFile(dir / "program", c.sProgram);
    if (c.bTimesMasked)
        WriteFile(dir / "timed", "");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--mask-times")
    {
        std::ifstream file(argv[2], std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        std::string sMasked = MaskedTimes(text.str());
        fwrite(sMasked.data(), 1, sMasked.size(), stdout);
        return file ? 0 : 1;
    }
    if (argc != 3)
    {
        fprintf(stderr, "usage: ZorvanCaseList CASES_DIR OUT_DIR | --mask-times FILE\n");
        return 2;
    }
    try
    {
        int nWritten = 0, nLeftOut = 0;
        for (const FileCase &c : ReadCaseFolder(argv[1]))
        {
            if (!RunsOnWindows(c))
            {
                ++nLeftOut;
                continue;
            }
            char szDir[16];
            snprintf(szDir, sizeof szDir, "%04d", ++nWritten);
            WriteCase(std::filesystem::path(argv[2]) / szDir, c);
        }
        printf("%d cases for Windows, %d left out\n", nWritten, nLeftOut);
        return 0;
    }
    catch (const std::exception &error)
    {
        fprintf(stderr, "ZorvanCaseList: %s\n", error.what());
        return 1;
    }
}
