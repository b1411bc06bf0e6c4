/*
 * InProcess.cpp - the program in process: its main (ZorvanExampleMain,
 * target ZorvanProgramEntry), the simulated board's objects, and this
 * file's stand-ins for the pause, the message boxes and the end of the
 * process, which the program's own build takes from the terminal
 * stand-in and EndProcess.cpp.
 */
#include "InProcess.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include "Messages.h"
#include "SimTesting.h"
#include "platform/Platform.h"

int ZorvanExampleMain(int argc, char *argv[]);

namespace
{

/* EndProcess: unwinds back into RunInProcess with the exit code. */
struct ProcessEnded
{
    int nExitCode;
};

void SetControls(const std::vector<std::string> &asEnv)
{
    for (const char *szName : g_aszSimControls)
        unsetenv(szName);
    setenv("ZORVAN_SIM_STATE", "none", 1);
    for (const std::string &sSetting : asEnv)
    {
        size_t nEquals = sSetting.find('=');
        setenv(sSetting.substr(0, nEquals).c_str(), sSetting.substr(nEquals + 1).c_str(), 1);
    }
}

} // namespace

BOOL MessageBeep(UINT /*uType*/)
{
    return 1;
}

int MessageBoxA(HWND /*hWnd*/, const char *lpText, const char *lpCaption, UINT /*uType*/)
{
    EXPECT_STREQ(lpCaption, g_szTitle);
    fputs(Box(lpText ? lpText : "").c_str(), stderr);
    fflush(stderr);
    return 1; /* IDOK */
}

void Sleep(DWORD /*dwMilliseconds*/)
{
}

void EndProcess(int nExitCode)
{
    throw ProcessEnded{FinishOutput(nExitCode)};
}

RunResult RunInProcess(const std::vector<std::string> &asArgs,
                       const std::vector<std::string> &asEnv)
{
    /* Writable copies: the program upper-cases its keyword in place. */
    std::vector<std::string> asArgv = {"ZorvanExampleC"};
    asArgv.insert(asArgv.end(), asArgs.begin(), asArgs.end());
    std::vector<std::vector<char>> aacArgs;
    for (const std::string &sArg : asArgv)
        aacArgs.emplace_back(sArg.c_str(), sArg.c_str() + sArg.size() + 1);
    std::vector<char *> apszArgv;
    for (std::vector<char> &acArg : aacArgs)
        apszArgv.push_back(acArg.data());
    apszArgv.push_back(nullptr);

    RunResult result;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    /* The board reads its controls, and warns about them, within the run. */
    SetControls(asEnv);
    SimResetForTests();
    int nExitCode;
    try
    {
        nExitCode = ZorvanExampleMain((int)asArgv.size(), apszArgv.data());
    }
    catch (const ProcessEnded &ended)
    {
        nExitCode = ended.nExitCode;
    }
    /* The board as a process end leaves it: its trace closed. */
    SetControls({});
    SimResetForTests();
    result.sOut = testing::internal::GetCapturedStdout();
    result.sErr = testing::internal::GetCapturedStderr();
    result.nExitCode = nExitCode & 0xFF;
    return result;
}
