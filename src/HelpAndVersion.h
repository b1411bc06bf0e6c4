/*
 * HelpAndVersion.h - the answers to help and to --version, for each
 * program of the project: whether an argument asks for them, and the
 * answers, each ending with the exit code that it returns.
 */
#ifndef ZORVAN_HELP_AND_VERSION_H
#define ZORVAN_HELP_AND_VERSION_H

/* Whether szArgument asks for the usage text: --help or -h, or the
   system's own word for it (IsSystemHelpWord: /? on Windows). */
bool IsHelpRequest(const char *szArgument);

/* The usage text szUsage shown because it was asked for, and the exit
   code: on Windows the usage box, and 0; elsewhere on standard output,
   its lines ending in LF, with no box, beep or wait, and 0, or
   EXIT_OUTPUT_LOST when standard output could not be written. */
int ShowHelp(const char *szUsage);

/* Whether szArgument asks for the version: --version. */
bool IsVersionRequest(const char *szArgument);

/* Prints "<szProgramName> <version>", the driver library's file and its
   text for status 0, on standard output, and returns the exit code: 0;
   EXIT_NO_DRIVER when there is no driver library to name (Windows: no
   ZORVAN.dll), EXIT_CALL_CONVENTION when its functions have the other
   calling convention (32-bit Windows), EXIT_OUTPUT_LOST when standard
   output could not be written. Opens no board. */
int PrintVersion(const char *szProgramName);

#endif /* ZORVAN_HELP_AND_VERSION_H */
