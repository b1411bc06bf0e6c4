/*
 * ChildRun.h - one run of a command as a child process, for the
 * benchmarks: its wall time around fork and wait, its peak resident
 * memory from the child's rusage.
 */
#ifndef ZORVAN_BENCH_CHILD_RUN_H
#define ZORVAN_BENCH_CHILD_RUN_H

#include <stdint.h>

#include <string>
#include <vector>

struct CHILD_RUN
{
    double dSeconds = 0;
    uint64_t qwPeakBytes = 0;
};

/* Runs vsArgs (vsArgs[0] the program's path) with the environment vsEnv
   ("NAME=value", complete), its standard output to /dev/null. False,
   after a line on standard error, when it cannot start or does not end
   with exit code 0. */
bool RunChild(const std::vector<std::string> &vsArgs, const std::vector<std::string> &vsEnv,
              CHILD_RUN *pRun);

/* The benchmark's own environment with the variables of vsSet ("NAME=value")
   put in place of its own of the same names. */
std::vector<std::string> EnvironmentWith(const std::vector<std::string> &vsSet);

#endif /* ZORVAN_BENCH_CHILD_RUN_H */
