/*
 * Calls.h - the driver calls of a trace or record, one a line, as the
 * simulated board, the fake and awkward drivers and the tracing library
 * write them ("Name(arg=value, ...) -> out=value, nStatus=S"): their
 * names and values, and whether they are the calls a case expects.
 */
#ifndef ZORVAN_COMMON_CALLS_H
#define ZORVAN_COMMON_CALLS_H

#include <string>
#include <vector>

/* The function name of a trace line: the text before "(". */
std::string CallName(const std::string &sLine);
std::vector<std::string> CallNames(const std::vector<std::string> &asLines);

/* The values of argument sArg in a trace line ("nSlot", "*pdwData",
   "nStatus"): the text after "sArg=" up to the next ", " or ")" outside
   quotes; a quoted text comes back with its quotes. A buffer shows before
   the arrow as <buffer> and after it with what the call wrote. */
std::vector<std::string> CallArgs(const std::string &sLine, const std::string &sArg);
/* The last of them, the value the call left; bFound tells whether there is
   one at all. */
std::string CallArg(const std::string &sLine, const std::string &sArg, bool *pbFound = nullptr);

/* What one expected call must show: its name and some argument values,
   written "Name arg=value arg=value". */
typedef std::string ExpectedCall;

/* Empty when the lines are exactly the expected calls in order, each with
   the given values (any one of an argument's values); otherwise a text
   that says where they part. */
std::string MatchCalls(const std::vector<std::string> &asLines,
                       const std::vector<ExpectedCall> &asExpected);

#endif /* ZORVAN_COMMON_CALLS_H */
