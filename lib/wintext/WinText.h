/*
 * WinText.h - the system's text for a Windows error code, as the
 * simulated board and the tracing library show it in their reasons.
 */
#ifndef ZORVAN_WIN_TEXT_H
#define ZORVAN_WIN_TEXT_H

#include <string>

/* The system's text for a GetLastError() code, without the line end, the
   spaces and the full stop it ends with; "Windows error N" when the
   system has none. */
std::string WindowsErrorText(unsigned long dwError);

#endif /* ZORVAN_WIN_TEXT_H */
