/*
 * Warnings.h - the one-line warnings of the simulated board and of
 * ZorvanSimChassis: composed so that a line always keeps its reason and
 * consequence, and written to standard error in one write.
 */
#ifndef ZORVAN_SIM_WARNINGS_H
#define ZORVAN_SIM_WARNINGS_H

#include <string>
#include <vector>

namespace zsim
{

/* The longest line a pipe takes whole from one write: lines of several
   writers on one stderr pipe never mix. */
const size_t WARNING_LINE_BYTES = 4096;

/* szPrefix and szFormat, with each "%s" replaced by the next argument as
   a name and each "%t" by the next as a text kept whole, and a line end.
   Every piece, wherever it comes from, is shown on one line as Escape.h
   says (control bytes and bytes that are no UTF-8 as \xHH, tabs and line
   breaks among them), white space at its end kept. A line that would pass
   WARNING_LINE_BYTES has its names, and only those, shortened in the
   middle, marked "...". */
std::string WarningLine(const char *szPrefix, const char *szFormat,
                        const std::vector<std::string> &vArgs);

/* One write on standard error; a write the system refuses is dropped,
   and the signal it raised never reaches the process. */
void WriteWarningLine(const std::string &sLine);

/* One warning line of the library, "ZORVAN sim: ...". */
template <typename... Args> void WarnControl(const char *szFormat, const Args &...args)
{
    WriteWarningLine(WarningLine("ZORVAN sim: ", szFormat, {std::string(args)...}));
}

} // namespace zsim

#endif /* ZORVAN_SIM_WARNINGS_H */
