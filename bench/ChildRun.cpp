/*
 * ChildRun.cpp - one run of a command as a child process, timed and
 * measured (ChildRun.h).
 */
#include "ChildRun.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char **environ;

static std::vector<char *> Pointers(const std::vector<std::string> &vs)
{
    std::vector<char *> vsz;
    for (const std::string &s : vs)
        vsz.push_back(const_cast<char *>(s.c_str()));
    vsz.push_back(NULL);
    return vsz;
}

std::vector<std::string> EnvironmentWith(const std::vector<std::string> &vsSet)
{
    std::vector<std::string> vsEnv = vsSet;
    for (char **ppsz = environ; *ppsz; ppsz++)
    {
        bool bSet = false;
        for (const std::string &s : vsSet)
            bSet = bSet || strncmp(*ppsz, s.c_str(), s.find('=') + 1) == 0;
        if (!bSet)
            vsEnv.push_back(*ppsz);
    }
    return vsEnv;
}

bool RunChild(const std::vector<std::string> &vsArgs, const std::vector<std::string> &vsEnv,
              CHILD_RUN *pRun)
{
    std::vector<char *> vszArgv = Pointers(vsArgs);
    std::vector<char *> vszEnvp = Pointers(vsEnv);
    auto tStart = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        int fdNull = open("/dev/null", O_WRONLY);
        if (fdNull >= 0)
        {
            dup2(fdNull, STDOUT_FILENO);
            close(fdNull);
        }
        execve(vszArgv[0], vszArgv.data(), vszEnvp.data());
        _exit(127);
    }
    int nWaitStatus = 0;
    struct rusage usage;
    if (wait4(pid, &nWaitStatus, 0, &usage) != pid)
        return false;
    auto tEnd = std::chrono::steady_clock::now();

    pRun->dSeconds = std::chrono::duration<double>(tEnd - tStart).count();
    pRun->qwPeakBytes = (uint64_t)usage.ru_maxrss * 1024;
    if (!WIFEXITED(nWaitStatus) || WEXITSTATUS(nWaitStatus) != 0)
    {
        fprintf(stderr, "bench: \"%s %s\" ended with wait status 0x%x\n", vsArgs[0].c_str(),
                vsArgs.size() > 1 ? vsArgs[1].c_str() : "", nWaitStatus);
        return false;
    }
    return true;
}
