/*
 * SimFixture.h - the fixtures of the simulated board's tests: each test
 * starts from a fresh board state with its own environment controls, and
 * SimFiles tests also get a scratch folder of their own.
 */
#ifndef ZORVAN_SIM_FIXTURE_H
#define ZORVAN_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Harness.h"
#include "SimStatus.h"
#include "SimTesting.h"
#include "Zorvan.h"

namespace simtest
{

class Sim : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (const char *szName : g_aszSimControls)
            unsetenv(szName);
        SimResetForTests();
    }
    void TearDown() override
    {
        for (const char *szName : g_aszSimControls)
            unsetenv(szName);
        SimResetForTests();
    }
    /* Sets the controls and starts the board afresh with them. */
    static void Controls(const std::vector<std::pair<const char *, std::string>> &vControls)
    {
        for (const auto &control : vControls)
            setenv(control.first, control.second.c_str(), 1);
        SimResetForTests();
    }
    static short Open(int nSlot)
    {
        short nHandle = -99, nStatus = -99;
        ZorvanInitialize(nSlot, &nHandle, &nStatus);
        EXPECT_EQ(nStatus, 0) << "slot " << nSlot;
        return nHandle;
    }
    static std::string ErrorText(short nError)
    {
        char szText[512];
        short nStatus = -99;
        ZorvanGetErrorString(nError, szText, sizeof szText, &nStatus);
        EXPECT_EQ(nStatus, 0);
        return szText;
    }
    static short WriteReg(short nHandle, int nOffset, uint32_t dwValue)
    {
        short nStatus = -99;
        ZorvanWriteRegister(nHandle, nOffset, &dwValue, 4, &nStatus);
        return nStatus;
    }
    static uint32_t ReadMem(short nHandle, int nOffset)
    {
        uint32_t dwData = 0x12345678;
        short nStatus = -99;
        ZorvanReadMemory(nHandle, nOffset, &dwData, 4, &nStatus);
        EXPECT_EQ(nStatus, 0);
        return dwData;
    }
    /* The user design's DMA set-up: start address, byte count, mode. */
    static void SetDesign(short nHandle, uint32_t dwStart, uint32_t dwBytes, uint32_t dwMode)
    {
        EXPECT_EQ(WriteReg(nHandle, 0x3F0, dwStart), 0);
        EXPECT_EQ(WriteReg(nHandle, 0x3F8, dwBytes), 0);
        EXPECT_EQ(WriteReg(nHandle, 0x3F4, dwMode), 0);
    }
    static short Pulse(short nHandle)
    {
        uint32_t dwPulse = 0;
        short nStatus = -99;
        ZorvanWrite(nHandle, 1, 0x3EC, &dwPulse, 4, 1, &nStatus);
        dwPulse = 1;
        ZorvanWrite(nHandle, 1, 0x3EC, &dwPulse, 4, 1, &nStatus);
        return nStatus;
    }
};

inline std::atomic<int> g_nCallbacks(0);
inline std::atomic<int> g_nLastArg1(0), g_nLastArg2(0), g_nLastArg3(0);
inline int ZORVAN_CALL CountingCallback(int nArg1, int nArg2, int nArg3)
{
    g_nLastArg1 = nArg1;
    g_nLastArg2 = nArg2;
    g_nLastArg3 = nArg3;
    g_nCallbacks++;
    return 0;
}

inline std::string WriteTempFile(const std::string &sDir, const char *szName, const char *szText)
{
    std::string sPath = sDir + "/" + szName;
    std::ofstream(sPath) << szText;
    return sPath;
}

class SimFiles : public Sim
{
  protected:
    TempDir scratch;
    const std::string sDir = scratch.Path();
    void TearDown() override
    {
        Sim::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(sDir, ec);
        EXPECT_FALSE(ec) << ec.message();
    }
};

/* The address space the process uses now, in bytes. */
inline rlim_t AddressSpaceInUse()
{
    unsigned long long ullPages = 0;
    FILE *pf = fopen("/proc/self/statm", "r");
    if (pf)
    {
        if (fscanf(pf, "%llu", &ullPages) != 1)
            ullPages = 0;
        fclose(pf);
    }
    return (rlim_t)(ullPages * (unsigned long long)sysconf(_SC_PAGESIZE));
}

/* Lowers the soft address-space limit to what is in use plus nSpare
   bytes; the hard limit stays, so that it can be raised again. */
struct AddressSpaceLimit
{
    struct rlimit saved;
    explicit AddressSpaceLimit(rlim_t nSpare)
    {
        getrlimit(RLIMIT_AS, &saved);
        struct rlimit limit = saved;
        limit.rlim_cur = AddressSpaceInUse() + nSpare;
        setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit()
    {
        setrlimit(RLIMIT_AS, &saved);
    }
};

} // namespace simtest

#endif /* ZORVAN_SIM_FIXTURE_H */
