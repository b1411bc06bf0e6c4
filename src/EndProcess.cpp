/*
 * EndProcess.cpp - the end of the process. Kept apart so that a test
 * harness that runs the program in-process can put its own in its place.
 */
#include "Messages.h"

#include <stdlib.h>

void EndProcess(int nExitCode)
{
    exit(FinishOutput(nExitCode));
}
