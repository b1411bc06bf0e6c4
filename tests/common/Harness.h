/*
 * Harness.h - runs the built program as a child process and reads what it
 * left behind: exit code, standard output and error byte for byte, and the
 * driver calls written to a trace or record file.
 */
#ifndef ZORVAN_COMMON_HARNESS_H
#define ZORVAN_COMMON_HARNESS_H

#include <string>
#include <utility>
#include <vector>

#include "Calls.h"
#include "Files.h"

/* Paths that CMake hands to the tests. */
extern const char *const g_szProgram;
/* The DMA rate tool, the project's second program. */
extern const char *const g_szRateProgram;
/* The launcher that runs the program with the tracing library in front. */
extern const char *const g_szTracedLauncher;
extern const char *const g_szFakeDriverDir;
/* The awkward driver's folder; empty in a build without it. */
extern const char *const g_szAwkwardDriverDir;
extern const char *const g_szSamplesDir;
/* The *.test files and the golden usage text. */
extern const char *const g_szCasesDir;

struct RunResult
{
    int nExitCode = -1; /* the exit code, or -1 if the child did not exit */
    int nSignal = 0;    /* the signal that ended the child, or 0 */
    bool bTimedOut = false;
    std::string sOut;
    std::string sErr;
};

/* Where the child's standard output goes. */
enum StdoutTarget
{
    STDOUT_PIPE,        /* read back into RunResult::sOut */
    STDOUT_FULL_DEVICE, /* /dev/full: every write fails with ENOSPC */
    STDOUT_CLOSED,      /* descriptor 1 closed */
    STDOUT_READER_GONE, /* a pipe whose read end is closed, SIGPIPE at its default */
    STDOUT_READER_GONE_SIGPIPE_IGNORED
};

/* Which of the child's streams are a terminal (a pseudo terminal of the
   run's own); the others are as for TERMINAL_NONE. */
enum TerminalUse
{
    TERMINAL_NONE,            /* standard input /dev/null */
    TERMINAL_STDIN,           /* standard input; standard error still read back */
    TERMINAL_STDIN_AND_STDERR /* both; what goes to standard error is not kept */
};

struct RunOptions
{
    int nTimeoutMs = 30000;
    /* 0: no limit. */
    unsigned long long nAddressSpaceLimit = 0;
    /* 0: no limit; else the largest file the child may write, in bytes. */
    unsigned long long nFileSizeLimit = 0;
    StdoutTarget stdoutTo = STDOUT_PIPE;
    TerminalUse terminal = TERMINAL_NONE;
    /* Typed on the terminal before the child starts. */
    std::string sTerminalInput;
    /* -1: the caller's user; else the child runs as this user and group. */
    int nUser = -1;
    /* Empty: the caller's working folder. */
    std::string sWorkDir;
    /* The program that RunProgram runs; empty: ZorvanExampleC. */
    std::string sProgram;
};

/* The path of the build's program of that name, ZorvanExampleC or
   ZorvanDmaRate; an unknown name throws. */
std::string ProgramPath(const std::string &sName);

/* Runs the program (options.sProgram, else ZorvanExampleC) with the
   arguments after argv[0] and an environment of the caller's PATH (unless
   asEnv sets PATH), LC_ALL=C and asEnv ("NAME=value") alone, with
   ZORVAN_SIM_STATE=none unless asEnv sets it, standard input /dev/null.
   A child that outlives the time-out is killed. */
RunResult RunProgram(const std::vector<std::string> &asArgs, const std::vector<std::string> &asEnv,
                     const RunOptions &options = RunOptions());
/* The same for another program of the build. */
RunResult RunCommand(const std::string &sPath, const std::vector<std::string> &asArgs,
                     const std::vector<std::string> &asEnv,
                     const RunOptions &options = RunOptions());

/* The file the loader would take the program's ZORVAN library from, run
   with the environment asEnv; empty when it finds none. The loader is only
   asked (LD_TRACE_LOADED_OBJECTS): no code of the program or its libraries
   runs. */
std::string DriverLibraryOf(const std::vector<std::string> &asEnv);

/* A fresh folder under the system's temporary folder, removed with all it
   holds when the object goes. */
class TempDir
{
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &Path() const
    {
        return m_sPath;
    }
    std::string File(const std::string &sName) const
    {
        return m_sPath + "/" + sName;
    }

  private:
    std::string m_sPath;
};

/* The driver calls of a tracing library's trace: its lines without their
   suffix (the last " [...]"), leaving out its own lines ("# ...") and
   its callback lines ("Callback(...)"). */
std::vector<std::string> TracedCalls(const std::vector<std::string> &asTraced);

/* Empty when the traced calls are the simulated board's own trace of the
   same run, call for call: the function and every input value, the
   status, and, for a call that succeeded, every out-value; otherwise a
   text that says where they part. */
std::string MatchTracedCalls(const std::vector<std::string> &asTraced,
                             const std::vector<std::string> &asTrace);

/* One message box as the terminal stand-in writes it. */
inline std::string Box(const std::string &sText)
{
    std::string s = "[Zorvan example program]\n" + sText;
    if (sText.empty() || sText.back() != '\n')
        s += '\n';
    return s;
}

/* The usage text, 23 lines, from the golden file cases/usage.txt. */
const std::string &UsageText();

/* The text that the last ZorvanGetErrorString call of a trace gave,
   unquoted; empty when there is none. */
std::string DriverText(const std::vector<std::string> &asTrace);

#endif /* ZORVAN_COMMON_HARNESS_H */
