/*
 * ConventionProbe.h - 32-bit Windows: which calling convention a
 * ZORVAN.dll's functions have, told at its first call. The program checks
 * the DLL in front of it with it, and the tracing library the maker's DLL
 * behind it. ConventionProbeWindows.cpp implements it.
 */
#ifndef ZORVAN_CONVENTION_PROBE_H
#define ZORVAN_CONVENTION_PROBE_H

#include <type_traits>

#include "Zorvan.h"

/* Calls pfnInitialize(nSlot, pnHandle, pnStatus) and returns the bytes of
   arguments that it left on the stack: 12 from a __cdecl function, 0 from
   a __stdcall one, which removes them itself. Whichever the function is,
   the stack is as before when this returns. It must be the DLL's first
   call: a function of the other convention would crash, loop or compute
   wrong values at the calls after it. */
int CallCountingArguments(decltype(&ZorvanInitialize) pfnInitialize, int nSlot, short *pnHandle,
                          short *pnStatus);

/* The same measure at a first call that needs no board:
   pfnGetErrorString(nError, szError, nSize, pnStatus), its answer given
   as CallCountingArguments would give it (12 for __cdecl, 0 for
   __stdcall, another value for neither), for the names below. */
int CallTextQueryCountingArguments(decltype(&ZorvanGetErrorString) pfnGetErrorString, int nError,
                                   char *szError, int nSize, short *pnStatus);

/* What CallCountingArguments gives for a DLL of this build's own
   convention. */
const int OWN_ARGUMENTS_LEFT =
    std::is_same<decltype(&ZorvanInitialize), int(__stdcall *)(int, short *, short *)>::value ? 0
                                                                                              : 12;

/* The convention of a ZorvanInitialize that leaves nLeft of its 12 bytes
   of arguments on the stack: "__cdecl", "__stdcall" or "neither __cdecl
   nor __stdcall". */
const char *ConventionName(int nLeft);
/* The zip whose programs are built for that convention
   ("ZorvanExampleC-1.0.0-win32-stdcall.zip"); null for neither. */
const char *ZipOfConvention(int nLeft);

#endif /* ZORVAN_CONVENTION_PROBE_H */
