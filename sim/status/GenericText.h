/*
 * GenericText.h - the generic text of each status of the simulated board.
 */
#ifndef ZORVAN_SIM_GENERIC_TEXT_H
#define ZORVAN_SIM_GENERIC_TEXT_H

namespace zsim
{
/* The status's text, or null for a status the library never gives. */
const char *GenericText(int nError);
} // namespace zsim

#endif /* ZORVAN_SIM_GENERIC_TEXT_H */
