/*
 * Entry.h - what the library's entries share: the exported functions
 * (Exports.cpp) and the in-process tests' hooks (TestHooks.cpp).
 */
#ifndef ZORVAN_SIM_ENTRY_H
#define ZORVAN_SIM_ENTRY_H

#include "SimModel.h"

namespace zsim
{

/* Reads the chassis settings and the test controls, and tells the kept
   state what the controls say of it: at the first driver call, and again
   at a test's reset (st.mtx held). */
void ReadSettings(SimState &st);

} // namespace zsim

#endif /* ZORVAN_SIM_ENTRY_H */
