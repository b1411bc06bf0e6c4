/*
 * RatePosix.cpp - the rate tool's part of a POSIX system: the terminal
 * test, and gnuplot started with posix_spawnp, its script in an unnamed
 * temporary file as its standard input and its standard error read back
 * through a pipe.
 */
#include "platform/RatePlatform.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

/* The script in a file of its own, removed already: the child reads it
   from the start, and nothing is left behind whatever becomes of the
   run. */
static FILE *ScriptFile(const std::string &sScript)
{
    FILE *pf = tmpfile();
    if (pf == nullptr)
        return nullptr;
    if (fwrite(sScript.data(), 1, sScript.size(), pf) != sScript.size() || fflush(pf) != 0 ||
        fseek(pf, 0, SEEK_SET) != 0)
    {
        fclose(pf);
        return nullptr;
    }
    return pf;
}

bool RunGnuplot(const std::string &sScript, std::string *psWhy, std::string *psMessages)
{
    FILE *pfScript = ScriptFile(sScript);
    if (pfScript == nullptr)
    {
        *psWhy = std::string("its script could not be written: ") + strerror(errno);
        return false;
    }
    int afdErr[2];
    if (pipe(afdErr) != 0)
    {
        *psWhy = std::string("no pipe for gnuplot's messages: ") + strerror(errno);
        fclose(pfScript);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(pfScript), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, afdErr[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, afdErr[0]);
    posix_spawn_file_actions_addclose(&actions, afdErr[1]);
    char szGnuplot[] = "gnuplot";
    char *apszArgv[] = {szGnuplot, nullptr};
    pid_t pid = 0;
    int nError = posix_spawnp(&pid, szGnuplot, &actions, nullptr, apszArgv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(afdErr[1]);
    fclose(pfScript);
    if (nError != 0)
    {
        close(afdErr[0]);
        *psWhy = nError == ENOENT
                     ? std::string("gnuplot was not found on PATH")
                     : std::string("gnuplot could not be started: ") + strerror(nError);
        return false;
    }

    char ac[4096];
    for (;;)
    {
        ssize_t nRead = read(afdErr[0], ac, sizeof ac);
        if (nRead > 0)
            KeepMessages(psMessages, ac, (size_t)nRead);
        else if (nRead == 0 || errno != EINTR)
            break;
    }
    close(afdErr[0]);
    int nWaitStatus = 0;
    while (waitpid(pid, &nWaitStatus, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(nWaitStatus) && WEXITSTATUS(nWaitStatus) == 0)
        return true;
    *psWhy = WIFEXITED(nWaitStatus)
                 ? "gnuplot ended with exit code " + std::to_string(WEXITSTATUS(nWaitStatus))
                 : "gnuplot was ended by signal " + std::to_string(WTERMSIG(nWaitStatus));
    return false;
}
