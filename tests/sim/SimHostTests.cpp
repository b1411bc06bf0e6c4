/*
 * SimHostTests.cpp - the simulated board against what its host and its
 * caller can do to it: trace files that cannot be written or that several
 * processes share, configuration files that are not files, texts with
 * long values, and a host without memory (its events: SimEventTests.cpp).
 */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include "SimFixture.h"
#include "Warnings.h"

namespace
{
using namespace simtest;

/* Runs in a child process: every one of the 17 functions is called with
   good arguments, tracing on, after the heap has been used up. */
[[noreturn]] void CallEveryFunctionWithoutMemory()
{
    // With tracing on, the building of the trace lines meets the empty heap too; /dev/null takes
    // the lines without leaving a file.
    setenv("ZORVAN_SIM_TRACE", "/dev/null", 1);
    SimResetForTests();
    short nHandle = 0, nStatus = 0, nPercent = 0, nType = 0;
    // Both boards are opened while there is still memory. After the reset the first open gets
    // handle 1, which the calls below use as a literal.
    ZorvanInitialize(7, &nHandle, &nStatus);
    short nBypassHandle = 0;
    ZorvanInitialize(1, &nBypassHandle, &nStatus);
    uint32_t adw[4] = {};
    char szText[512];
    // Built before the heap is used up, since a std::function may allocate for its captures. The
    // order matters at the end: the last entry is the function that the error text names and the
    // parent's pattern expects.
    const std::pair<const char *, std::function<void(short *)>> aCalls[] = {
        {"Initialize", [&](short *pn) { ZorvanInitialize(8, &nHandle, pn); }},
        {"Load", [&](short *pn) { ZorvanLoad(1, 0, "missing.svf", 1, pn); }},
        {"LoadStatus", [&](short *pn) { ZorvanLoadStatus(1, &nPercent, pn); }},
        {"ReadRegister", [&](short *pn) { ZorvanReadRegister(1, 0, adw, 4, pn); }},
        {"ReadMemory", [&](short *pn) { ZorvanReadMemory(1, 0, adw, 4, pn); }},
        {"WriteRegister", [&](short *pn) { ZorvanWriteRegister(1, 0, adw, 4, pn); }},
        {"WriteMemory", [&](short *pn) { ZorvanWriteMemory(1, 0, adw, 4, pn); }},
        {"Write", [&](short *pn) { ZorvanWrite(1, 1, 0, adw, 4, 4, pn); }},
        {"Read", [&](short *pn) { ZorvanRead(1, 1, 0, adw, 4, 4, pn); }},
        {"DmaTransfer", [&](short *pn) { ZorvanDmaTransfer(1, 0, adw, 4, 4, 0, 0, pn); }},
        {"GetBoardType", [&](short *pn) { ZorvanGetBoardType(1, &nType, pn); }},
        {"GetBoardSummary",
         [&](short *pn) { ZorvanGetBoardSummary(1, szText, sizeof szText, pn); }},
        {"GetErrorString", [&](short *pn) { ZorvanGetErrorString(-1, szText, 128, pn); }},
        {"SetEvent", [&](short *pn) { ZorvanSetEvent(1, 1, 1, CountingCallback, 0, pn); }},
        {"WaitOnEvent", [&](short *pn) { ZorvanWaitOnEvent(1, 1, 0, pn); }},
        {"DiscardEvents", [&](short *pn) { ZorvanDiscardEvents(1, 1, pn); }},
        {"SetExpansionBoardBypass",
         [&](short *pn) { ZorvanSetExpansionBoardBypass(nBypassHandle, 3, pn); }},
    };
    // On the stack, as no result could be stored on the heap while it is exhausted.
    short anStatus[sizeof aCalls / sizeof aCalls[0]];
    {
        // With nothing to spare the process cannot get new address space, so only what the heap
        // already holds is left to use up.
        AddressSpaceLimit limit(0);
        /* Use up the heap, largest blocks first, keeping them in a chain
           through their first word. */
        void *pChain = nullptr;
        // Each size is taken until malloc refuses it, then halved: 1 MiB, 512 KiB and so on down
        // to the size of a pointer. The small sizes fill the gaps that the large ones leave, or a
        // small allocation in the library could still succeed.
        for (size_t nSize = 1 << 20; nSize >= sizeof(void *); nSize /= 2)
            for (void *p; (p = malloc(nSize)) != nullptr;)
            {
                *(void **)p = pChain;
                // The chain lives inside the blocks themselves and needs no memory of its own.
                pChain = p;
            }
        for (size_t n = 0; n < sizeof aCalls / sizeof aCalls[0]; n++)
        {
            // A value that is not the expected status, so a function that returns without writing
            // its status is reported as well.
            anStatus[n] = 12345;
            // Results are only stored here. Judging and printing them wait until the heap is back,
            // because both may allocate.
            aCalls[n].second(&anStatus[n]);
        }
        while (pChain)
        {
            // Read before the free, after which the block's first word may no longer be touched.
            void *pNext = *(void **)pChain;
            free(pChain);
            pChain = pNext;
        }
    }
    int nWrong = 0;
    for (size_t n = 0; n < sizeof aCalls / sizeof aCalls[0]; n++)
        if (anStatus[n] != ZV_NO_RESOURCES)
        {
            // Names the functions that failed, since the exit code says only that something did.
            fprintf(stderr, "%s answered %d\n", aCalls[n].first, anStatus[n]);
            nWrong++;
        }
    char szError[128];
    // The text describes the latest failure, which was the last entry of the table,
    // SetExpansionBoardBypass.
    ZorvanGetErrorString(ZV_NO_RESOURCES, szError, sizeof szError, &nStatus);
    fprintf(stderr, "%s\n", szError);
    _exit(nWrong == 0 ? 0 : 1);
}

TEST_F(Sim, NoMemoryGivesAStatusInEveryFunction)
{
    if (ZORVAN_SANITIZER[0] != '\0')
        GTEST_SKIP() << "the sanitizers' allocators end the process when the heap runs out";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CallEveryFunctionWithoutMemory(), testing::ExitedWithCode(0),
                "Out of resources in ZorvanSetExpansionBoardBypass: the host has no memory left");
}

TEST_F(Sim, BadHandleTextNamesTheOpenThatFailed)
{
    // Makes the third ZorvanInitialize return 32767. In the table below slot 6 is the first open,
    // address 0x60d the second and slot 7 the third.
    Controls({{"ZORVAN_SIM_FAIL", "ZorvanInitialize:3:32767"}});
    short nHandle = 0, nStatus = 0;
    // The rows depend on their order. The first opens nothing and gets the bare text. The next
    // four each fail to open, and the text follows the latest failure. The last open succeeds,
    // which clears the remembered failure, so the bare text is back.
    const struct
    {
        std::function<void()> fnOpen;
        // The handle given to ZorvanGetBoardType after the open. It is a bad one in each row, also
        // after the successful open, since 0 is not a valid handle.
        int nHandle;
        const char *szText;
    } aCases[] = {
        {[] {}, 0, "Invalid board handle 0"},
        {[&] { ZorvanInitialize(6, &nHandle, &nStatus); }, 0,
         "Invalid board handle 0: no board answered at slot 6"},
        {[&] { ZorvanInitialize(0x60d, &nHandle, &nStatus); }, 4,
         "Invalid board handle 4: no board answered at address 0x60d"},
        {[&] { ZorvanInitialize(7, &nHandle, &nStatus); }, 0,
         "Invalid board handle 0: opening slot 7 failed with status 32767"},
        {[&] { ZorvanInitialize(7, nullptr, &nStatus); }, -1,
         "Invalid board handle -1: opening slot 7 failed with status -3"},
        {[&] { ZorvanInitialize(7, &nHandle, &nStatus); }, 0, "Invalid board handle 0"},
    };
    for (const auto &c : aCases)
    {
        c.fnOpen();
        short nType = 0, nTypeStatus = 0;
        ZorvanGetBoardType(c.nHandle, &nType, &nTypeStatus);
        EXPECT_EQ(nTypeStatus, ZV_BAD_HANDLE) << c.szText;
        EXPECT_EQ(ErrorText(ZV_BAD_HANDLE), c.szText);
    }
}

TEST_F(SimFiles, LoadsOnlyRegularNonEmptyFilesOfAtMost256MiB)
{
    /* A long folder name: each text must give its reason before it. */
    std::string sLong = sDir + "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(sLong.c_str(), 0700), 0);
    Controls({{"ZORVAN_SIM_LOAD_VOLATILE_MS", "0"}});
    std::string sFifo = sLong + "/design.fifo";
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    std::string sMax = sLong + "/max.svf", sBig = sLong + "/big.svf";
    const std::vector<std::pair<std::string, off_t>> vSizes = {{sMax, 256LL << 20},
                                                               {sBig, (256LL << 20) + 1}};
    for (const auto &file : vSizes)
    {
        std::ofstream(file.first).put('x');
        ASSERT_EQ(truncate(file.first.c_str(), file.second), 0);
    }
    const struct
    {
        std::string sPath;
        short nStatus;
        const char *szReason;
    } aCases[] = {
        {sLong + "/missing.svf", ZV_FILE_ERROR,
         "Cannot open configuration file: No such file or directory: \""},
        {sLong, ZV_FILE_ERROR, "Configuration file is not a regular file but a directory: \""},
        {"/dev/null", ZV_FILE_ERROR,
         "Configuration file is not a regular file but a character device: \"/dev/null\""},
        {"/dev/zero", ZV_FILE_ERROR,
         "Configuration file is not a regular file but a character device: \"/dev/zero\""},
        {sFifo, ZV_FILE_ERROR, "Configuration file is not a regular file but a FIFO: \""},
        {WriteTempFile(sLong, "empty.svf", ""), ZV_FILE_ERROR, "Configuration file is empty: \""},
        {sBig, ZV_FILE_ERROR, "Configuration file is larger than 256 MiB (268435457 bytes): \""},
        {sMax, 0, ""},
        {WriteTempFile(sLong, "one.rpd", "x"), 0, ""},
    };
    short nHandle = Open(7);
    for (const auto &c : aCases)
    {
        short nStatus = -99;
        ZorvanLoad(nHandle, 0, c.sPath.c_str(), 1, &nStatus);
        EXPECT_EQ(nStatus, c.nStatus) << c.sPath;
        if (c.nStatus == 0)
            continue;
        char szText[128];
        short nTextStatus = -99;
        ZorvanGetErrorString(nStatus, szText, sizeof szText, &nTextStatus);
        std::string sText = szText;
        EXPECT_EQ(sText.rfind(c.szReason, 0), 0u)
            << "the reason within the program's 128 bytes: " << szText;
        /* A long name gives way in its middle: its end and the closing
           quote stay within those bytes. */
        std::string sEnd = c.sPath.substr(c.sPath.size() - 8) + "\"";
        EXPECT_EQ(sText.substr(sText.size() - std::min(sText.size(), sEnd.size())), sEnd) << szText;
        EXPECT_EQ(c.sPath.size() > 100, sText.find("...") != std::string::npos) << szText;
    }
    /* The board keeps the name without the folder, once the load completes. */
    short nStatus = -99, nPercent = -99;
    ZorvanLoadStatus(nHandle, &nPercent, &nStatus);
    EXPECT_EQ(nPercent, 100);
    char szSummary[512];
    ZorvanGetBoardSummary(nHandle, szSummary, sizeof szSummary, &nStatus);
    EXPECT_NE(std::string(szSummary).find("FPGA configuration \"one.rpd\""), std::string::npos)
        << szSummary;
}

TEST_F(SimFiles, LoadReadsItsFileWhileOtherCallsGoOn)
{
    /* The load's read, stood in for, holds until the test lets it go: a
       read under the library's lock would hold up the calls made
       meanwhile, whatever the host's speed. */
    std::promise<std::string> reading;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    SimStandInLoadReadForTests(
        [&](const char *szFileName)
        {
            reading.set_value(szFileName);
            released.wait();
        });
    std::string sFile = WriteTempFile(sDir, "held.svf", "x");
    short nHandle = Open(7), nLoadStatus = -99;
    std::thread thrLoad([&] { ZorvanLoad(nHandle, 0, sFile.c_str(), 1, &nLoadStatus); });
    std::future<std::string> read = reading.get_future();
    bool bRead = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;

    auto calls = std::async(std::launch::async,
                            [nHandle]
                            {
                                short nType = 0, nTypeStatus = -99, nPercent = -99,
                                      nQueryStatus = -99;
                                ZorvanGetBoardType(nHandle, &nType, &nTypeStatus);
                                ZorvanLoadStatus(nHandle, &nPercent, &nQueryStatus);
                                return std::make_pair(nTypeStatus, nQueryStatus);
                            });
    bool bAnswered = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    thrLoad.join();

    ASSERT_TRUE(bRead) << "the load did not read its file through the stand-in";
    EXPECT_EQ(read.get(), sFile);
    EXPECT_TRUE(bAnswered) << "a call waited for the load's read of its file";
    std::pair<short, short> statuses = calls.get();
    EXPECT_EQ(statuses.first, 0);
    EXPECT_EQ(statuses.second, ZV_NO_LOAD) << "the load starts once its file is read";
    EXPECT_EQ(nLoadStatus, 0);
}

TEST_F(SimFiles, LongTraceLinesFromManyProcessesStayWhole)
{
    std::string sTrace = sDir + "/trace.log";
    // Four processes with 40 lines each make 160 lines in one file.
    const int nProcesses = 4, nLines = 40;
    std::map<std::string, int> mapExpected;
    std::vector<pid_t> vChildren;
    for (int nChild = 0; nChild < nProcesses; nChild++)
    {
        /* Past PIPE_BUF and the 4 KiB of a stdio buffer. */
        std::string sName(6000 + nChild, (char)('A' + nChild));
        // The whole line is the key and its count starts at 0. Each child has its own letter and
        // length, from 6000 to 6003, so a line mixed from two children matches no key.
        mapExpected["ZorvanLoad(nHandle=0, nTarget=0, szFileName=\"" + sName +
                    "\", nMode=1) -> nStatus=-2"] = 0;
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            // Set after the fork, so the parent stays untraced and each child opens the shared
            // file for itself.
            setenv("ZORVAN_SIM_TRACE", sTrace.c_str(), 1);
            SimResetForTests();
            short nStatus;
            for (int n = 0; n < nLines; n++)
                ZorvanLoad(0, 0, sName.c_str(), 1, &nStatus);
            // _exit keeps the child out of the rest of the test and out of the fixture's
            // tear-down, which would remove the folder under the other children.
            _exit(0);
        }
        vChildren.push_back(pid);
    }
    for (pid_t pid : vChildren)
    {
        int nWait = 0;
        // All children have to be finished before the file is read, or the counts would come out
        // short.
        ASSERT_EQ(waitpid(pid, &nWait, 0), pid);
        EXPECT_TRUE(WIFEXITED(nWait) && WEXITSTATUS(nWait) == 0);
    }
    std::ifstream in(sTrace);
    for (std::string sLine; std::getline(in, sLine);)
    {
        // A line that was torn or run together with another is not in the map, and its size is
        // reported instead of its thousands of bytes.
        auto it = mapExpected.find(sLine);
        ASSERT_NE(it, mapExpected.end()) << "torn line of " << sLine.size() << " bytes";
        it->second++;
    }
    // The lines are counted as well, since a line that was lost altogether would not show up as
    // torn.
    for (const auto &expected : mapExpected)
        EXPECT_EQ(expected.second, nLines) << expected.first.size() << "-byte lines";
}

/* Runs in a child process with standard input and output closed. */
[[noreturn]] void TraceWithStandardStreamsClosed(const std::string &sTrace)
{
    // A new descriptor gets the lowest free number, so after these two closes a plain open of the
    // trace file would become the program's standard input.
    close(0);
    close(1);
    setenv("ZORVAN_SIM_TRACE", sTrace.c_str(), 1);
    SimResetForTests();
    short nHandle = 0, nStatus = 0;
    ZorvanInitialize(7, &nHandle, &nStatus);
    // Looked at after a traced call and before the stream below is opened, which may itself take
    // descriptor 0.
    bool bStillClosed = fcntl(0, F_GETFD) < 0 && fcntl(1, F_GETFD) < 0;
    std::ifstream in(sTrace);
    std::string sLine;
    std::getline(in, sLine);
    fprintf(stderr, "trace: %s\n", sLine.c_str());
    /* The child ran the fixture's set-up, not its tear-down. */
    std::error_code ec;
    // The trace file lies directly in the child's scratch folder, so its parent path is the folder
    // to remove.
    std::filesystem::remove_all(std::filesystem::path(sTrace).parent_path(), ec);
    _exit(bStillClosed ? 0 : 1);
}

TEST_F(SimFiles, TraceNeverTakesTheStandardDescriptors)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is a regular expression, hence the escaped parentheses and star.
    EXPECT_EXIT(TraceWithStandardStreamsClosed(sDir + "/trace.log"), testing::ExitedWithCode(0),
                "trace: ZorvanInitialize\\(nSlot=7\\) -> \\*pnHandle=1, nStatus=0");
}

TEST_F(SimFiles, UnusableTracePathsWarnOnceAndTheRunGoesOnUntraced)
{
    std::string sFifo = sDir + "/trace.fifo", sMissing = sDir + "/no/such/trace.log";
    ASSERT_EQ(mkfifo(sFifo.c_str(), 0600), 0);
    /* Names that another user could have planted in a folder open to
       others: a link to someone's file, their own file, a file they may
       write. None is written, and the file a link leads to stays as it
       was. */
    const std::string sVictim = WriteTempFile(sDir, "victim.txt", "the victim's own\n");
    const std::string sLink = sDir + "/link.log", sDangling = sDir + "/dangling.log";
    ASSERT_EQ(symlink(sVictim.c_str(), sLink.c_str()), 0);
    ASSERT_EQ(symlink((sDir + "/nowhere.log").c_str(), sDangling.c_str()), 0);
    const std::string sOpen = WriteTempFile(sDir, "open.log", "");
    ASSERT_EQ(chmod(sOpen.c_str(), 0620), 0);
    const std::string sOthers = WriteTempFile(sDir, "others.log", "");
    const bool bOthers = geteuid() == 0 && chown(sOthers.c_str(), 65534, 65534) == 0;
    if (!bOthers)
        std::cout << "[ SKIPPED  ] another user's file: cannot give one away as this user\n";
    const auto refused = [](const std::string &sPath, const std::string &sWhy)
    {
        return "cannot open ZORVAN_SIM_TRACE for appending (" + sWhy +
               "), so this run is not traced: " + sPath;
    };
    struct Case
    {
        std::string sPath;
        std::string sWarning;
    };
    std::vector<Case> aCases = {
        {sLink, refused(sLink, "it is a symbolic link, which is never followed")},
        {sDangling, refused(sDangling, "it is a symbolic link, which is never followed")},
        {sOpen, refused(sOpen, "group or others may write it (mode 0620)")},
        {sFifo, "cannot open ZORVAN_SIM_TRACE for appending (No such device or address), so this "
                "run is not traced: " +
                    sFifo},
        {"/dev/full",
         "cannot write to ZORVAN_SIM_TRACE (No space left on device), so tracing stops: /dev/full"},
        {sMissing, "cannot open ZORVAN_SIM_TRACE for appending (No such file or directory), so "
                   "this run is not traced: " +
                       sMissing},
    };
    if (bOthers)
        aCases.push_back({sOthers, refused(sOthers, "it belongs to user 65534, not to user 0")});
    for (const auto &c : aCases)
    {
        setenv("ZORVAN_SIM_TRACE", c.sPath.c_str(), 1);
        testing::internal::CaptureStderr();
        SimResetForTests();
        short nHandle = Open(7), nStatus = -99, nType = 0;
        for (int n = 0; n < 3; n++)
        {
            ZorvanGetBoardType(nHandle, &nType, &nStatus);
            EXPECT_EQ(nStatus, 0);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZORVAN sim: " + c.sWarning + "\n");
    }
    std::ifstream in(sVictim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the victim's own\n");
    EXPECT_NE(access((sDir + "/nowhere.log").c_str(), F_OK), 0);
    for (const std::string &sPath : {sOpen, sOthers})
        EXPECT_EQ(std::filesystem::file_size(sPath), 0u) << sPath;
}

/* A file that the trace creates is its owner's alone; one that an earlier
   run left with a line cut short gets that line ended and a line that
   says so before this run's lines. */
TEST_F(SimFiles, TraceCreatesItsFileForItsOwnerAndEndsALineCutShort)
{
    const mode_t nUmask = umask(0);
    const std::string sNew = sDir + "/new.log";
    setenv("ZORVAN_SIM_TRACE", sNew.c_str(), 1);
    SimResetForTests();
    Open(7);
    umask(nUmask);
    struct stat info;
    ASSERT_EQ(stat(sNew.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string sOpen = "ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0\n";
    const std::string sCut = "ZorvanWriteRegister(nHandle=1, nOffset=1012,";
    const std::string sNote =
        "# ZORVAN sim: the line above was cut short: a write of an earlier run did not end\n";
    for (const std::string &sBefore : {std::string(), sOpen, sOpen + sCut})
    {
        SCOPED_TRACE(sBefore);
        const std::string sPath = WriteTempFile(sDir, "earlier.log", sBefore.c_str());
        ASSERT_EQ(chmod(sPath.c_str(), 0644), 0);
        setenv("ZORVAN_SIM_TRACE", sPath.c_str(), 1);
        SimResetForTests();
        Open(7);
        std::ifstream in(sPath);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  sBefore == sOpen + sCut ? sBefore + "\n" + sNote + sOpen : sBefore + sOpen);
    }
}

/* "-" writes to the descriptor itself, whose offset the program's own
   writes share: a file opened anew by a name such as /dev/stderr would
   write at an offset of its own, over the program's lines. */
TEST_F(Sim, TraceToStandardErrorKeepsWorking)
{
    setenv("ZORVAN_SIM_TRACE", "-", 1);
    testing::internal::CaptureStderr();
    fputs("before\n", stderr);
    SimResetForTests();
    Open(7);
    fputs("after\n", stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "before\nZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0\nafter\n");
}

/* A warning keeps its reason whole and shows no control byte raw, from
   a name or from a reason that quotes a damaged file. */
TEST(SimWarnings, ShowNoControlByteRaw)
{
    const struct
    {
        const char *szFormat;
        std::vector<std::string> vArgs;
        std::string sLine;
    } aCases[] = {
        {"cannot open %s: %t", {"a.txt", "No such file"}, "P: cannot open a.txt: No such file\n"},
        {"name %s", {"a\x1b[2J\nb\tc\x7f"}, "P: name a\\x1B[2J\\x0Ab\\x09c\\x7F\n"},
        {"reason %t", {"format version 1\r"}, "P: reason format version 1\\x0D\n"},
        {"UTF-8 %s", {"caf\xc3\xa9 \xe6\x97\xa5"}, "P: UTF-8 caf\xc3\xa9 \xe6\x97\xa5\n"},
        /* C1 control (a terminal's CSI), a stray byte, a sequence cut off. */
        {"not UTF-8 %s", {"\xc2\x9b \xff \xc3"}, "P: not UTF-8 \\xC2\\x9B \\xFF \\xC3\n"},
        {"100%% %s", {"%t"}, "P: 100%% %t\n"},
    };
    for (const auto &c : aCases)
        EXPECT_EQ(zsim::WarningLine("P: ", c.szFormat, c.vArgs), c.sLine) << c.szFormat;
}

/* A line that would pass what one write to a pipe keeps whole gives way
   in its names, in the middle, never in its reason or within a
   character. */
TEST(SimWarnings, LongNamesGiveWayNotTheReason)
{
    // The two %s take names, which may be shortened; %t takes the reason, which may not.
    const char *const szFormat = "cannot write to %s (%t), so tracing stops: %s";
    std::string sPrefix = "ZORVAN sim: cannot write to ";
    std::string sShort = "/trace.log", sReason = "File too large";
    // The bytes of the line without the first name: 28 for the prefix, 24 for the fixed text with
    // its newline, 14 for the reason and 10 for the short name, 76 in all.
    size_t nFixed = sPrefix.size() + std::string(" (), so tracing stops: \n").size() +
                    sReason.size() + sShort.size();
    // A slash and as many letters as are needed to fill the line to exactly WARNING_LINE_BYTES,
    // the longest that is left alone.
    std::string sFits = "/" + std::string(zsim::WARNING_LINE_BYTES - nFixed - 1, 'f');
    EXPECT_EQ(zsim::WarningLine("ZORVAN sim: ", szFormat, {sFits, sReason, sShort}).size(),
              zsim::WARNING_LINE_BYTES)
        << "a line that fits is left whole";

    // Ends up as a slash and 3000 characters of three bytes, 9001 bytes, so a cut made without
    // regard to characters could easily fall inside one.
    std::string sWide = "/";
    for (int n = 0; n < 3000; n++)
        sWide += "\xe6\x97\xa5";
    const struct
    {
        const char *szName;
        std::string sFirst, sSecond;
    } aCases[] = {
        {"one byte too many", sFits + "g", sShort},
        {"two long names", "/head" + std::string(5000, 'a') + "/tail1",
         "/head" + std::string(3000, 'b') + "/tail2"},
        {"multi-byte characters", sWide, sShort},
    };
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(c.szName);
        std::string sLine =
            zsim::WarningLine("ZORVAN sim: ", szFormat, {c.sFirst, sReason, c.sSecond});
        EXPECT_LE(sLine.size(), zsim::WARNING_LINE_BYTES);
        // The few bytes of tolerance leave room for cuts that have to fall between characters.
        EXPECT_GE(sLine.size(), zsim::WARNING_LINE_BYTES - 8) << "shortened no more than needed";
        // The start of the first name has to survive, and its end is checked below, so the cut
        // lies in the middle.
        EXPECT_EQ(sLine.rfind(sPrefix + c.sFirst.substr(0, 5), 0), 0u) << sLine.substr(0, 80);
        EXPECT_NE(sLine.find("..."), std::string::npos);
        EXPECT_NE(sLine.find(c.sFirst.substr(c.sFirst.size() - 3) +
                             " (File too large), so tracing stops: "),
                  std::string::npos)
            << "the first name keeps its end, the reason stays whole";
        // The last six bytes are the final five of the second name and the newline, for example
        // "tail2" and the newline.
        EXPECT_EQ(sLine.substr(sLine.size() - 6), c.sSecond.substr(c.sSecond.size() - 5) + "\n");
        // A character cut in two would no longer be valid UTF-8, and its bytes would be shown as
        // \x escapes.
        EXPECT_EQ(sLine.find("\\x"), std::string::npos) << "no character cut in two";
    }
}

/* Runs in a child: standard error a pipe without reader and a file-size
   limit of 0, SIGPIPE and SIGXFSZ at their defaults. Exits 0 when the
   library's refused writes (a trace line, the warnings about it) left
   the process alive, its dispositions and signal mask as they were, and
   a SIGPIPE of the program's own pending. */
/* The child ran the fixture's set-up, not its tear-down. */
[[noreturn]] void EndChild(const std::string &sDir, int nCode)
{
    // With an error code remove_all reports a failure without throwing, so the child still ends
    // with the code it was given.
    std::error_code ec;
    std::filesystem::remove_all(sDir, ec);
    _exit(nCode);
}

// The exit code tells where it stopped: 10 for the pipe, 11 for the open, 12 for a changed
// disposition or mask or a signal left pending, 13 for a lost SIGPIPE of the program's own.
[[noreturn]] void WritesRefusedWithSignalsAtTheirDefaults(const std::string &sDir)
{
    int afd[2];
    if (pipe(afd) != 0 || dup2(afd[1], 2) < 0)
        EndChild(sDir, 10);
    // Descriptor 2 now holds the only write end and no read end is left, so a write to standard
    // error fails with EPIPE and raises SIGPIPE.
    close(afd[0]);
    close(afd[1]);
    // With a limit of 0 the trace file can be created but not written: the first byte fails with
    // EFBIG and raises SIGXFSZ, which ends a process by default.
    struct rlimit limit = {0, 0};
    setrlimit(RLIMIT_FSIZE, &limit);
    sigset_t before, after, pending;
    // A null set changes nothing and only reads the current mask, to be compared after the
    // library's call.
    pthread_sigmask(SIG_SETMASK, nullptr, &before);

    setenv("ZORVAN_SIM_TRACE", (sDir + "/trace.log").c_str(), 1);
    SimResetForTests();
    short nHandle = 0, nStatus = -99;
    ZorvanInitialize(7, &nHandle, &nStatus); /* EFBIG, then EPIPE for its warning */
    if (nStatus != 0)
        EndChild(sDir, 11);
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    sigpending(&pending);
    // A signal still pending here would have been blocked and left behind by the library, to
    // strike whenever the program unblocks it.
    for (int nSignal : {SIGPIPE, SIGXFSZ})
    {
        struct sigaction action;
        sigaction(nSignal, nullptr, &action);
        if (action.sa_handler != SIG_DFL ||
            sigismember(&before, nSignal) != sigismember(&after, nSignal) ||
            sigismember(&pending, nSignal))
            EndChild(sDir, 12);
    }

    /* One the program raised itself while it held SIGPIPE back. */
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // Blocked first, so that the raise below leaves the signal pending instead of ending the
    // process.
    pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
    raise(SIGPIPE);
    setenv("ZORVAN_SIM_TRACE", (sDir + "/no/such/trace.log").c_str(), 1);
    // The refused warning raises a second SIGPIPE. Ordinary signals do not queue, so the two are
    // one pending signal, and clearing it unconditionally after the write would take away the
    // program's own.
    SimResetForTests(); /* its warning meets EPIPE */
    sigpending(&pending);
    EndChild(sDir, sigismember(&pending, SIGPIPE) ? 0 : 13);
}

TEST_F(SimFiles, RefusedWritesNeverEndTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's standard error leads to a broken pipe, so there is no text to match and the exit
    // code carries the result.
    EXPECT_EXIT(WritesRefusedWithSignalsAtTheirDefaults(sDir), testing::ExitedWithCode(0), "");
}

} // namespace
