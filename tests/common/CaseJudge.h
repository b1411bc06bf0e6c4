/*
 * CaseJudge.h - the one judge of an end-to-end case: whether a finished
 * run of the program ended as its case says. The Linux case programs
 * judge their runs with it, and ZorvanCaseJudge the Wine runner's.
 */
#ifndef ZORVAN_COMMON_CASE_JUDGE_H
#define ZORVAN_COMMON_CASE_JUDGE_H

#include <string>
#include <vector>

#include "CaseFile.h"
#include "Harness.h"

/* Where a run's message boxes are to be found. */
enum BoxesShown
{
    /* Standard error, as the terminal stand-in writes them: it holds the
       boxes and the other lines of the case and nothing else. */
    BOXES_ON_STDERR,
    /* Wine's relay trace of MessageBeep and MessageBoxA on standard
       error, which cuts a long text short ("..." after it); the other
       lines of the case are lines of standard error, beside the trace. */
    BOXES_IN_RELAY_TRACE
};

/* What a run left behind: its end and output, and the calls that the
   simulated board traced (asTrace) and that the fake or awkward driver
   recorded (asRecord). */
struct FinishedRun
{
    RunResult result;
    std::vector<std::string> asTrace;
    std::vector<std::string> asRecord;
};

/* Where the run parts from its case, one text for each difference; none
   when the run ended as the case says. */
std::vector<std::string> CaseProblems(const FileCase &c, const FinishedRun &run, BoxesShown boxes);

#endif /* ZORVAN_COMMON_CASE_JUDGE_H */
