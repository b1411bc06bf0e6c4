/*
 * Version.h - the answer to --version, for each program of the project:
 * the program's version, the driver library that it is bound to, and
 * what that library says of itself without a board.
 */
#ifndef ZORVAN_VERSION_H
#define ZORVAN_VERSION_H

/* Whether szArgument asks for the version: --version. */
bool IsVersionRequest(const char *szArgument);

/* Prints "<szProgramName> <version>", the driver library's file and its
   text for status 0, on standard output, and returns the exit code: 0;
   EXIT_NO_DRIVER when there is no driver library to name (Windows: no
   ZORVAN.dll), EXIT_CALL_CONVENTION when its functions have the other
   calling convention (32-bit Windows), EXIT_OUTPUT_LOST when standard
   output could not be written. Opens no board. */
int PrintVersion(const char *szProgramName);

#endif /* ZORVAN_VERSION_H */
