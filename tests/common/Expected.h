/*
 * Expected.h - what the program's runs are expected to show, for every
 * test that judges one: in a child process, in process or under a fuzzer.
 * Header only and without a test framework, so that the fuzz targets'
 * own builds take it too.
 */
#ifndef ZORVAN_TESTS_EXPECTED_H
#define ZORVAN_TESTS_EXPECTED_H

#include <string>

/* The exit code that a status gives: its low 8 bits, 1 when those are 0
   (what a parent process sees of a Windows exit code, too). */
inline int ExitCodeOf(int nStatus)
{
    return (nStatus & 0xFF) == 0 ? 1 : (nStatus & 0xFF);
}

/* "FPGA Done (Status=S)\r\n" */
inline std::string ClosingLine(int nStatus)
{
    return "FPGA Done (Status=" + std::to_string(nStatus) + ")\r\n";
}

/* "Interrupt received #1\r\n" to "#nLast", in order. */
inline std::string InterruptLines(int nLast)
{
    std::string s;
    for (int n = 1; n <= nLast; ++n)
        s += "Interrupt received #" + std::to_string(n) + "\r\n";
    return s;
}

/* The simulated board's error text for a failure that ZORVAN_SIM_FAIL
   injected into a call of szName. */
inline std::string InjectedText(const std::string &sName, int nStatus)
{
    return sName + ": failure injected by ZORVAN_SIM_FAIL (status " + std::to_string(nStatus) + ")";
}

#endif /* ZORVAN_TESTS_EXPECTED_H */
