/*
 * Harness.cpp - child process runner, temporary folders and trace parsing
 * for the end-to-end tests.
 */
#include "Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Runs a program in a forked child with a controlled environment, gathers its output through two
// pipes until both close or time runs out, and then reaps it. Everything the child needs is
// prepared before the fork, since StartChild may not allocate memory. RunProgram and
// DriverLibraryOf both go through RunCommand, so they share its environment rules and time-out.
// The remaining functions work on text: they reduce a tracing library's lines to calls, compare
// these with the board's own trace, and pull the last error text out of a trace.
const char *const g_szProgram = ZORVAN_PROGRAM_PATH;
const char *const g_szRateProgram = ZORVAN_RATE_PROGRAM_PATH;
const char *const g_szTracedLauncher = ZORVAN_TRACED_LAUNCHER_PATH;
const char *const g_szFakeDriverDir = ZORVAN_FAKE_DRIVER_DIR;
const char *const g_szAwkwardDriverDir = ZORVAN_AWKWARD_DRIVER_DIR;
const char *const g_szSamplesDir = ZORVAN_SAMPLES_DIR;
const char *const g_szCasesDir = ZORVAN_CASES_DIR;

namespace
{

/* The harness's own failure: what failed, and the error it was told. */
std::runtime_error SystemError(const char *szWhat)
{
    // Saved first, because building the strings below may itself change errno.
    int nError = errno;
    return std::runtime_error(std::string(szWhat) + ": " + strerror(nError) + " (errno " +
                              std::to_string(nError) + ")");
}

// Owns both ends of a pipe. An end that is -1 is closed already, so closing early and again in the
// destructor is harmless.
struct Pipe
{
    int afd[2] = {-1, -1};
    Pipe()
    {
        // Close-on-exec keeps the original descriptors out of the new program; the copies that
        // dup2 makes in StartChild do not inherit the flag and survive.
        if (pipe2(afd, O_CLOEXEC) != 0)
            throw SystemError("pipe2 failed");
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    void CloseRead()
    {
        if (afd[0] >= 0)
            close(afd[0]);
        afd[0] = -1;
    }
    void CloseWrite()
    {
        if (afd[1] >= 0)
            close(afd[1]);
        afd[1] = -1;
    }
};

// The pointers lead into the strings of asTexts, which must outlive the result and stay unchanged
// until execve. The closing null pointer is the end mark that execve needs.
std::vector<char *> PointerVector(std::vector<std::string> &asTexts)
{
    std::vector<char *> apsz;
    for (std::string &s : asTexts)
        apsz.push_back(&s[0]);
    apsz.push_back(nullptr);
    return apsz;
}

/* Between fork and exec only async-signal-safe calls. */
[[noreturn]] void StartChild(int fdOut, int fdErr, const RunOptions &options,
                             const char *szTerminal, char **apszArgv, char **apszEnv)
{
    int fdIn = open("/dev/null", O_RDONLY);
    // Exit code 126 stands for a failed preparation throughout this function, and 127 for a failed
    // execve. The parent sees either as an ordinary exit code.
    if (fdIn < 0 || dup2(fdIn, STDIN_FILENO) < 0 || dup2(fdOut, STDOUT_FILENO) < 0 ||
        dup2(fdErr, STDERR_FILENO) < 0)
        _exit(126);
    if (szTerminal != nullptr)
    {
        /* A session of its own, whose controlling terminal the pseudo
           terminal becomes. */
        int fdTerminal = -1;
        // The order matters: setsid leaves the old controlling terminal, and the first terminal
        // that the new session leader then opens without O_NOCTTY becomes its own. With standard
        // error moved there too, the error pipe gets nothing from the program.
        if (setsid() < 0 || (fdTerminal = open(szTerminal, O_RDWR)) < 0 ||
            dup2(fdTerminal, STDIN_FILENO) < 0 ||
            (options.terminal == TERMINAL_STDIN_AND_STDERR && dup2(fdTerminal, STDERR_FILENO) < 0))
            _exit(126);
        close(fdTerminal);
    }
    switch (options.stdoutTo)
    {
    case STDOUT_PIPE:
        break;
    case STDOUT_FULL_DEVICE:
    {
        int fdFull = open("/dev/full", O_WRONLY);
        if (fdFull < 0 || dup2(fdFull, STDOUT_FILENO) < 0)
            _exit(126);
        break;
    }
    case STDOUT_CLOSED:
        // The pipe's other write descriptor goes at execve, so the parent reads an immediate end
        // of file and sOut stays empty.
        close(STDOUT_FILENO);
        break;
    case STDOUT_READER_GONE:
    case STDOUT_READER_GONE_SIGPIPE_IGNORED:
    {
        int afdPipe[2];
        if (pipe(afdPipe) != 0 || dup2(afdPipe[1], STDOUT_FILENO) < 0)
            _exit(126);
        // Once the only read end is closed, a write to standard output raises SIGPIPE, or fails
        // with EPIPE when that signal is ignored.
        close(afdPipe[0]);
        close(afdPipe[1]);
        // An ignored signal stays ignored across execve, whereas a handler would be reset.
        if (options.stdoutTo == STDOUT_READER_GONE_SIGPIPE_IGNORED)
            signal(SIGPIPE, SIG_IGN);
        break;
    }
    }
    const std::pair<int, unsigned long long> aLimits[] = {{RLIMIT_AS, options.nAddressSpaceLimit},
                                                          {RLIMIT_FSIZE, options.nFileSizeLimit}};
    for (const auto &limit : aLimits)
    {
        struct rlimit value;
        // Soft and hard limit are set alike, so an unprivileged program cannot raise its limit
        // again.
        value.rlim_cur = limit.second;
        value.rlim_max = limit.second;
        if (limit.second != 0 && setrlimit(limit.first, &value) != 0)
            _exit(126);
    }
    // The user is changed last, because after setuid the process may no longer have the right to
    // change its groups.
    if (options.nUser >= 0 && (setgroups(0, nullptr) != 0 || setgid((gid_t)options.nUser) != 0 ||
                               setuid((uid_t)options.nUser) != 0))
        _exit(126);
    // Entered after the change of user, so that user needs access to the folder.
    if (!options.sWorkDir.empty() && chdir(options.sWorkDir.c_str()) != 0)
        _exit(126);
    execve(apszArgv[0], apszArgv, apszEnv);
    _exit(127);
}

} // namespace

RunResult RunProgram(const std::vector<std::string> &asArgs, const std::vector<std::string> &asEnv,
                     const RunOptions &options)
{
    return RunCommand(options.sProgram.empty() ? g_szProgram : options.sProgram, asArgs, asEnv,
                      options);
}

std::string ProgramPath(const std::string &sName)
{
    if (sName == "ZorvanExampleC")
        return g_szProgram;
    if (sName == "ZorvanDmaRate")
        return g_szRateProgram;
    throw std::runtime_error("no program " + sName + " in the build");
}

RunResult RunCommand(const std::string &sPath, const std::vector<std::string> &asArgs,
                     const std::vector<std::string> &asEnv, const RunOptions &options)
{
    // The path doubles as argv[0], which StartChild hands to execve; no search through PATH takes
    // place.
    std::vector<std::string> asArgv{sPath};
    asArgv.insert(asArgv.end(), asArgs.begin(), asArgs.end());
    const char *szPath = getenv("PATH");
    std::vector<std::string> asEnvp{"LC_ALL=C"};
    if (std::none_of(asEnv.begin(), asEnv.end(),
                     [](const std::string &s) { return s.compare(0, 5, "PATH=") == 0; }))
        asEnvp.push_back(std::string("PATH=") + (szPath ? szPath : ""));
    asEnvp.insert(asEnvp.end(), asEnv.begin(), asEnv.end());
    /* No test shares the simulated chassis with another, or with the
       user's own runs: a test that wants kept state names its folder. */
    if (std::none_of(asEnv.begin(), asEnv.end(),
                     [](const std::string &s) {
                         // sizeof counts the closing NUL, hence the - 1: 17 characters are
                         // compared, the name with its equals sign.
                         return s.compare(0, sizeof "ZORVAN_SIM_STATE=" - 1, "ZORVAN_SIM_STATE=") ==
                                0;
                     }))
        asEnvp.push_back("ZORVAN_SIM_STATE=none");
    // Both lists must be complete by now, as a later push_back could move the strings that the
    // pointers lead to.
    std::vector<char *> apszArgv = PointerVector(asArgv);
    std::vector<char *> apszEnv = PointerVector(asEnvp);

    /* The pseudo terminal's controlling side stays with the parent, which
       types the input and keeps it open until the child has ended. */
    int fdMaster = -1;
    std::string sTerminal;
    if (options.terminal != TERMINAL_NONE)
    {
        fdMaster = posix_openpt(O_RDWR | O_NOCTTY);
        // Close-on-exec keeps the controlling side out of the program, which would otherwise hold
        // its own terminal open.
        if (fdMaster < 0 || fcntl(fdMaster, F_SETFD, FD_CLOEXEC) != 0 || grantpt(fdMaster) != 0 ||
            unlockpt(fdMaster) != 0 || ptsname(fdMaster) == nullptr)
            throw SystemError("no pseudo terminal");
        // Copied, because ptsname returns a buffer that a later call may overwrite.
        sTerminal = ptsname(fdMaster);
        if (!options.sTerminalInput.empty() &&
            write(fdMaster, options.sTerminalInput.data(), options.sTerminalInput.size()) < 0)
            throw SystemError("cannot type on the pseudo terminal");
    }

    Pipe out, err;
    pid_t pid = fork();
    if (pid < 0)
        throw SystemError("fork failed");
    if (pid == 0)
        StartChild(out.afd[1], err.afd[1], options, fdMaster >= 0 ? sTerminal.c_str() : nullptr,
                   apszArgv.data(), apszEnv.data());
    // The parent must give up its write ends, or read would never report end of file after the
    // child has ended.
    out.CloseWrite();
    err.CloseWrite();

    RunResult result;
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.nTimeoutMs);
    struct pollfd apfd[2] = {{out.afd[0], POLLIN, 0}, {err.afd[0], POLLIN, 0}};
    std::string *apsText[2] = {&result.sOut, &result.sErr};
    int nOpen = 2;
    while (nOpen > 0)
    {
        auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                         deadline - std::chrono::steady_clock::now())
                         .count();
        // The time left is cut to whole milliseconds, so less than one counts as none. Output read
        // so far is kept, and the wait below then reports SIGKILL in nSignal beside bTimedOut.
        if (nLeft <= 0)
        {
            result.bTimedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        int nReady = poll(apfd, 2, (int)nLeft);
        if (nReady < 0 && errno == EINTR)
            continue;
        for (int n = 0; n < 2; ++n)
        {
            // Any event leads to a read, not just POLLIN: a closed pipe may report POLLHUP alone,
            // and the read then returns 0. After a poll that timed out both entries are skipped
            // here and the deadline check above ends the loop.
            if (apfd[n].fd < 0 || apfd[n].revents == 0)
                continue;
            char ac[65536];
            ssize_t nRead = read(apfd[n].fd, ac, sizeof ac);
            if (nRead > 0)
            {
                apsText[n]->append(ac, (size_t)nRead);
            }
            else if (nRead == 0 || errno != EINTR)
            {
                // poll passes over entries with a negative descriptor; the descriptor itself is
                // closed by its Pipe.
                apfd[n].fd = -1;
                --nOpen;
            }
        }
    }

    int nWaitStatus = 0;
    while (waitpid(pid, &nWaitStatus, 0) < 0 && errno == EINTR)
    {
    }
    // Closed only after the child is reaped, since closing it earlier would hang up the child's
    // terminal.
    if (fdMaster >= 0)
        close(fdMaster);
    if (WIFEXITED(nWaitStatus))
        result.nExitCode = WEXITSTATUS(nWaitStatus);
    else if (WIFSIGNALED(nWaitStatus))
        result.nSignal = WTERMSIG(nWaitStatus);
    return result;
}

std::string DriverLibraryOf(const std::vector<std::string> &asEnv)
{
    std::vector<std::string> asTraced = asEnv;
    // With this variable set the loader prints lines such as "name => path (address)" and exits.
    asTraced.push_back("LD_TRACE_LOADED_OBJECTS=1");
    RunResult result = RunProgram({}, asTraced);
    std::istringstream lines(result.sOut);
    std::string sLine;
    while (std::getline(lines, sLine))
    {
        size_t nArrow = sLine.find(" => ");
        // The library's name must hold ZORVAN before the arrow; a match in the path alone does not
        // count. A line without ZORVAN is skipped too, as npos is greater than every position.
        if (nArrow == std::string::npos || sLine.find("ZORVAN") > nArrow)
            continue;
        std::string sPath = sLine.substr(nArrow + 4);
        sPath = sPath.substr(0, sPath.find(" ("));
        // "not found" carries no " (", so the cut above leaves it whole and it is recognised here.
        return sPath == "not found" ? std::string() : sPath;
    }
    return std::string();
}

TempDir::TempDir()
{
    std::string sTemplate = (std::filesystem::temp_directory_path() / "zorvan-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the real path is known only after the call.
    if (mkdtemp(&sTemplate[0]) == nullptr)
        throw SystemError("mkdtemp failed");
    m_sPath = sTemplate;
}

TempDir::~TempDir()
{
    std::error_code error;
    // The error code overload reports a failed removal without throwing, which a destructor must
    // not do; what could not be removed stays behind.
    std::filesystem::remove_all(m_sPath, error);
}

std::vector<std::string> TracedCalls(const std::vector<std::string> &asTraced)
{
    std::vector<std::string> asCalls;
    for (const std::string &sLine : asTraced)
    {
        if (sLine.rfind("# ", 0) == 0 || sLine.rfind("Callback(", 0) == 0)
            continue;
        size_t nSuffix = sLine.rfind(" [");
        // Only a line ending in ']' is cut: "F(a=1) -> nStatus=0 [x]" becomes "F(a=1) ->
        // nStatus=0".
        asCalls.push_back(sLine.substr(0, sLine.back() == ']' ? nSuffix : std::string::npos));
    }
    return asCalls;
}

std::string MatchTracedCalls(const std::vector<std::string> &asTraced,
                             const std::vector<std::string> &asTrace)
{
    std::vector<std::string> asCalls = TracedCalls(asTraced);
    std::ostringstream why;
    // Runs to the end of the longer list, so a surplus call on either side is reported as a
    // difference. Only the first difference is returned.
    for (size_t n = 0; n < asCalls.size() || n < asTrace.size(); ++n)
    {
        if (n >= asCalls.size() || n >= asTrace.size())
        {
            why << "call " << n << ": "
                << (n < asTrace.size() ? "the traced calls end before "
                                       : "the board's trace ends before ")
                << (n < asTrace.size() ? asTrace[n] : asCalls[n]);
            return why.str();
        }
        const std::string &sTraced = asCalls[n], &sOwn = asTrace[n];
        /* Function and inputs: up to the arrow. The status: the last
           item. The out-values: what lies between, when the call
           succeeded and the board wrote them; a call the board answered
           without doing anything (a failure of status 0 injected) shows
           none in its own trace, and in the tracing library's what the
           caller's buffers held. */
        size_t nTracedArrow = sTraced.find(") -> "), nOwnArrow = sOwn.find(") -> ");
        size_t nTracedEnd = sTraced.rfind("nStatus="), nOwnEnd = sOwn.rfind("nStatus=");
        bool bSame = nTracedArrow != std::string::npos && nOwnArrow != std::string::npos &&
                     sTraced.compare(0, nTracedArrow, sOwn, 0, nOwnArrow) == 0 &&
                     nTracedEnd != std::string::npos && nOwnEnd != std::string::npos &&
                     sTraced.substr(nTracedEnd) == sOwn.substr(nOwnEnd);
        // The arrow text ") -> " is 5 characters long, so a status right behind it means that the
        // board wrote no out-values. "F(a=1) -> nStatus=0" therefore skips this comparison, while
        // "F(a=1) -> b=2, nStatus=0" must match in "b=2" as well.
        if (bSame && CallArg(sOwn, "nStatus") == "0" && nOwnEnd != nOwnArrow + 5)
            bSame = sTraced.substr(nTracedArrow, nTracedEnd - nTracedArrow) ==
                    sOwn.substr(nOwnArrow, nOwnEnd - nOwnArrow);
        if (!bSame)
        {
            why << "call " << n << ": traced " << sTraced << ", the board's " << sOwn;
            return why.str();
        }
    }
    return "";
}

const std::string &UsageText()
{
    // Read once, at the first call, and shared from then on. An exception leaves the variable
    // uninitialised, so the next call tries again.
    static const std::string sUsage = []
    {
        std::ifstream file(std::string(g_szCasesDir) + "/usage.txt", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        // A missing file reads as empty and throws too, so no test compares against an empty usage
        // text.
        if (text.str().empty())
            throw std::runtime_error("no usage text in the cases folder");
        return text.str();
    }();
    return sUsage;
}

std::string DriverText(const std::vector<std::string> &asTrace)
{
    // Searches from the back; the test comes before the decrement, so index 0 is still visited and
    // an empty trace ends at once.
    for (size_t n = asTrace.size(); n-- > 0;)
    {
        if (CallName(asTrace[n]) != "ZorvanGetErrorString")
            continue;
        std::string sQuoted = CallArg(asTrace[n], "szError");
        std::string sText;
        // Starts behind the opening quote and stops before the closing one. A backslash is dropped
        // and the character after it kept as it stands: "a\"b" gives a"b.
        for (size_t k = 1; k + 1 < sQuoted.size(); ++k)
        {
            // The bound keeps a backslash just before the closing quote from taking that quote
            // into the text.
            if (sQuoted[k] == '\\' && k + 2 < sQuoted.size())
                ++k;
            sText += sQuoted[k];
        }
        return sText;
    }
    return std::string();
}
