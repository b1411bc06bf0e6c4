/*
 * ZorvanTraceCompare.cpp - compares the trace of a run on a board (the
 * tracing library's) with the simulated board's trace of the same command
 * line, call by call, and shows where the two part.
 *
 *   ZorvanTraceCompare BOARD-TRACE SIMULATED-TRACE
 *
 * Exit code 0 when both hold the same calls with the same inputs in the
 * same order, 1 when they part, 2 when a trace cannot be read or the
 * command line is not understood.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Escape.h"
#include "TraceCompare.h"

static const int EXIT_SAME = 0;
static const int EXIT_PARTED = 1;
static const int EXIT_TROUBLE = 2;

static const char USAGE[] =
    "Usage: ZorvanTraceCompare BOARD-TRACE SIMULATED-TRACE\n"
    "\n"
    "Compares the driver calls of a run on a board, traced by the tracing library\n"
    "(ZORVAN_TRACE_FILE), with those of the same command line on the simulated board\n"
    "(ZORVAN_SIM_TRACE): function and inputs, call by call, handles left out. Exit\n"
    "code 0: the same calls; 1: the two part (shown); 2: a trace cannot be read.\n";

static bool ReadWhole(const char *szPath, std::string *psText)
{
    std::ifstream in(szPath, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    *psText = text.str();
    return !in.bad();
}

int main(int argc, char **argv)
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
    {
        fputs(USAGE, stdout);
        return fflush(stdout) == 0 ? EXIT_SAME : EXIT_TROUBLE;
    }
    if (argc != 3)
    {
        fputs(USAGE, stderr);
        return EXIT_TROUBLE;
    }
    std::string sBoard, sSimulated;
    for (int n = 1; n <= 2; ++n)
    {
        if (!ReadWhole(argv[n], n == 1 ? &sBoard : &sSimulated))
        {
            fprintf(stderr, "ZorvanTraceCompare: cannot read the trace \"%s\": %s\n",
                    EscapedText(argv[n], ESCAPE_LINE | ESCAPE_PART).c_str(), strerror(errno));
            return EXIT_TROUBLE;
        }
    }
    std::vector<TracedCall> vBoard = ReadTracedCalls(sBoard);
    std::vector<TracedCall> vSimulated = ReadTracedCalls(sSimulated);
    fputs(CompareReport(argv[1], vBoard, argv[2], vSimulated).c_str(), stdout);
    if (fflush(stdout) != 0)
        return EXIT_TROUBLE;
    bool bSame =
        SameCalls(vBoard, vSimulated) == vBoard.size() && vBoard.size() == vSimulated.size();
    return bSame ? EXIT_SAME : EXIT_PARTED;
}
