/*
 * RatePlatform.h - what the rate tool needs of the operating system
 * beyond the program's own platform files: whether standard error is a
 * terminal, and starting gnuplot. It includes nothing of the tool above
 * it or of the program. One file per system: RatePosix.cpp and
 * RateWindows.cpp.
 */
#ifndef ZORVAN_RATE_PLATFORM_H
#define ZORVAN_RATE_PLATFORM_H

#include <stddef.h>

#include <string>

/* Whether standard error is a terminal, where a progress line can be
   rewritten in place. */
bool StandardErrorIsTerminal();

/* Runs gnuplot, found on PATH, as a child process without a shell, with
   sScript as its standard input and its standard output thrown away;
   what it writes to standard error goes to *psMessages (KeepMessages).
   True when it ended with exit code 0; otherwise false, and *psWhy says
   why in a few words: not found, not started, or its exit code. */
bool RunGnuplot(const std::string &sScript, std::string *psWhy, std::string *psMessages);

/* Adds nBytes of a child's standard error to *psMessages, of which only
   the end is kept: the end names the error (RatePlot.cpp). */
void KeepMessages(std::string *psMessages, const char *pData, size_t nBytes);

#endif /* ZORVAN_RATE_PLATFORM_H */
