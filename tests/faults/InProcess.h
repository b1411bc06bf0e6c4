/*
 * InProcess.h - the program run in process against the simulated board
 * linked in, for the fault rows whose program would otherwise spend its
 * time in its own pauses (a load polls once a second).
 */
#ifndef ZORVAN_FAULTS_IN_PROCESS_H
#define ZORVAN_FAULTS_IN_PROCESS_H

#include <string>
#include <vector>

#include "Harness.h"

/* Runs the program's main with the arguments after argv[0] and the
   simulated board's controls of asEnv ("NAME=value"), the others unset
   and ZORVAN_SIM_STATE=none unless asEnv sets it, the board started
   afresh with them; as RunProgram would, but for what stands in for the
   system: a pause returns at once, a message box is written to standard
   error as the terminal stand-in writes it (without waiting for Enter),
   and the end of the process unwinds back here. The exit code is what a
   parent process would see of it: its low 8 bits. */
RunResult RunInProcess(const std::vector<std::string> &asArgs,
                       const std::vector<std::string> &asEnv);

#endif /* ZORVAN_FAULTS_IN_PROCESS_H */
