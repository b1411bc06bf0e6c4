/*
 * Messages.h - the program's single error path and its message boxes, and
 * the two small portability helpers.
 */
#ifndef ZORVAN_MESSAGES_H
#define ZORVAN_MESSAGES_H

#include <stddef.h>

/* The program's exit codes and the end of the process. */
#include "platform/Platform.h"

/* Title of every message box. */
extern const char g_szTitle[];
/* Second box of every run that gives up. */
extern const char g_szAborting[];
/* The usage text, 23 lines. */
extern const char g_szUsage[];

/* A beep and a modal box with szText; returns once the box is dismissed. */
void DisplayMsg(const char *szText);

/* The usage text in a box, then the end of the process with EXIT_USAGE. */
[[noreturn]] void DisplayUsage();

/* A refused command line: szWhy in a box, then the usage text as
   DisplayUsage shows it. */
[[noreturn]] void RefuseCommandLine(const char *szWhy);

/* Writes szArgument into szQuoted (nSize bytes) between double quotes,
   control and non-ASCII bytes as \xNN, cut short with "..." when long. */
void QuoteArgument(const char *szArgument, char *szQuoted, int nSize);

/* The size of a buffer that the driver is told: an error text holds 128
   characters with its NUL. */
const int DRIVER_TEXT_SIZE = 128;
/* Room past the size the driver is told, in every buffer handed to it: a
   library that writes past that size damages nothing. What it wrote is
   cut at the size it was told. */
const int DRIVER_ROOM = 4096;
/* A driver text as shown (Escape.h): each of its bytes may become a
   four-byte escape. */
const int DRIVER_TEXT_SHOWN_SIZE = 4 * DRIVER_TEXT_SIZE;

/* The driver's text for the non-zero nStatus, as a box shows it, in
   szShown (nShownSize bytes, DRIVER_TEXT_SHOWN_SIZE for the whole text),
   always a terminated text that says something. The query's own status
   is not nStatus. */
void GetDriverText(short nStatus, char *szShown, size_t nShownSize);

/* The same for any nStatus, 0 too, shown as EscapeText's nFlags say
   (Escape.h): ESCAPE_LINE for a text on one line. */
void GetDriverTextShown(short nStatus, int nFlags, char *szShown, size_t nShownSize);

/* Returns when nStatus is 0. Otherwise shows the driver's text for it and
   "Aborting the program...", and ends the process with the status as exit
   code. */
void CheckStatus(short nStatus);

/* Flushes standard output; the reason of the first flush that fails is
   kept for FinishOutput. Every line printed during a run is flushed with
   it. */
void FlushOutput();

/* Flushes standard output and checks that nothing written to it was lost.
   If some was, says why on standard error, and turns the exit code 0 into
   EXIT_OUTPUT_LOST; any other exit code names the failure that came first
   and is returned as it is. */
int FinishOutput(int nExitCode);

/* Pauses the calling thread for nMilliseconds. */
void __sleep(unsigned int nMilliseconds);

/* Upper-cases szText in place, character by character, and returns it. */
char *__strupr(char *szText);

#endif /* ZORVAN_MESSAGES_H */
