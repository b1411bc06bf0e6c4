/*
 * Settings.h - reading the ZORVAN_SIM_* variables: a value, its parts,
 * and the words in which a slot is refused; a number in a value is read
 * as the program reads its own (ParseInteger, Numbers.h). A malformed value
 * is ignored with one warning line on stderr (Warnings.h); the board then
 * behaves as if it were unset.
 */
#ifndef ZORVAN_SIM_SETTINGS_H
#define ZORVAN_SIM_SETTINGS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "Numbers.h"

namespace zsim
{

/* The variable's value; null when unset or empty. */
const char *GetControl(const char *szName);
/* s without the blanks and tabs around it. */
std::string Trim(const std::string &s);
/* The parts of s between each cSeparator, each trimmed. */
std::vector<std::string> Split(const std::string &s, char cSeparator);
/* A whole number from nLowest to nHighest into *pnValue; a malformed
   value leaves it and warns that it is not szWhat ("a rate in MB/s") in
   that range. */
void ReadNumber(const char *szName, const char *szWhat, int64_t nLowest, int64_t nHighest,
                int *pnValue);
/* A number of milliseconds from 0 to a day into *pnMs, as ReadNumber
   reads it. */
void ReadMilliseconds(const char *szName, int *pnMs);
/* "slot or address "SLOT" is out of range: expected ...", the words in
   which the program refuses a slot that ParseSlot refused with result. */
std::string SlotRefusal(const std::string &sSlot, NUMBER_RESULT result);

} // namespace zsim

#endif /* ZORVAN_SIM_SETTINGS_H */
