/*
 * Escape.h - how a text from outside is shown to a person: a driver
 * library's texts, a file name or a variable's value, on a terminal or in
 * a message box. Nothing of such a text may act on the terminal (move the
 * cursor, change the window's title, clear the screen, ring the bell).
 *
 * The rules, the same wherever such a text is shown:
 * - printable ASCII and valid UTF-8 stay as they are;
 * - white space at the text's end is dropped (a library's trailing CR LF
 *   would land inside the sentence that quotes it);
 * - every other byte is written \xHH, HH its value in upper-case hex: the
 *   C0 controls, DEL, the C1 controls U+0080 to U+009F (a terminal obeys
 *   them as it does ESC [) and every byte that is not part of valid UTF-8
 *   (overlong forms, surrogates, stray or cut-off sequences).
 * A shown text that has no room is shortened in its middle with "...",
 * never inside an escape or a UTF-8 sequence.
 *
 * What is written to be read back (state files, trace call lines) keeps
 * its own encoding and does not come here.
 */
#ifndef ZORVAN_ESCAPE_H
#define ZORVAN_ESCAPE_H

#include <stddef.h>
#include <string.h>

#include <string>

/* How EscapeText shows a text; flags or'ed together. */
enum ESCAPE_FLAGS
{
    /* On one line (a summary line, a warning, a trace's comment): tab, LF
       and CR are escaped as well. */
    ESCAPE_LINE = 0,
    /* In a message box: tabs and line breaks (LF, CR LF) stay; a CR alone
       is escaped. */
    ESCAPE_BOX = 1,
    /* A part of a longer text, such as a name between quotes: white space
       at its end stays (escaped where the mode escapes it). */
    ESCAPE_PART = 2,
    /* Bytes from 0x80 on as they are, UTF-8 or not: a Windows message box
       shows them in the ANSI code page, where they are letters. */
    ESCAPE_HIGH_BYTES_KEPT = 4
};

/* Shows the nLength bytes at pText, NUL bytes among them, as nFlags say:
   writes into szShown a terminated text of at most nSize - 1 bytes,
   shortened in the middle with "..." where the whole text does not fit.
   Returns the length of the whole text as shown, which is more than
   nSize - 1 when it was shortened. With nSize 0 nothing is written and
   szShown may be null: the length alone. */
size_t EscapeText(const char *pText, size_t nLength, int nFlags, char *szShown, size_t nSize);

/* sText as EscapeText shows it, in at most nMaxBytes bytes. */
inline std::string EscapedText(const std::string &sText, int nFlags,
                               size_t nMaxBytes = std::string::npos)
{
    size_t nWhole = EscapeText(sText.data(), sText.size(), nFlags, nullptr, 0);
    std::string sShown(nWhole < nMaxBytes ? nWhole : nMaxBytes, '\0');
    /* A string's buffer holds its terminating NUL too. A shortened text
       may come out shorter than its room: it ends at its NUL. */
    EscapeText(sText.data(), sText.size(), nFlags, &sShown[0], sShown.size() + 1);
    sShown.resize(strlen(sShown.c_str()));
    return sShown;
}

#endif /* ZORVAN_ESCAPE_H */
