/*
 * CallbackRouting.cpp - a program with callbacks of its own for each
 * board, for the tracing library's callbacks. It calls the ZORVAN library
 * whose path it is given (the tracing library, or the library behind it)
 * and prints one line per callback that arrived, in order, with its three
 * arguments, after the events are disabled:
 *   CallbackRouting LIBRARY boards  slots 7 and 8, event 1 enabled on
 *                                   each with callbacks A and B, raised
 *                                   on 7, then on 8
 *   CallbackRouting LIBRARY late    slot 7, event 1 with callback A,
 *                                   raised once and disabled; the lines
 *                                   300 ms later, so that a callback the
 *                                   library makes late is among them
 *   CallbackRouting LIBRARY fill N  slot 7, events 1 to N enabled with A:
 *                                   each enabling's status, the text of
 *                                   the last one, and event 1 enabled
 *                                   again
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Zorvan.h"

namespace
{

struct Arrival
{
    char cWho;
    int anArg[3];
};
const int MAX_ARRIVALS = 64;
Arrival g_aArrivals[MAX_ARRIVALS];
std::atomic<int> g_nArrivals{0};

void Arrive(char cWho, int nArg1, int nArg2, int nArg3)
{
    int n = g_nArrivals++;
    if (n < MAX_ARRIVALS)
        g_aArrivals[n] = {cWho, {nArg1, nArg2, nArg3}};
}

int ZORVAN_CALL CallbackA(int nArg1, int nArg2, int nArg3)
{
    Arrive('A', nArg1, nArg2, nArg3);
    return 0;
}

int ZORVAN_CALL CallbackB(int nArg1, int nArg2, int nArg3)
{
    Arrive('B', nArg1, nArg2, nArg3);
    return 0;
}

void *g_pLibrary;

/* The library's function by its name, typed as the header declares it
   (decltype: the program itself links no ZORVAN library). */
template <typename Fn> Fn Function(const char *szName)
{
    Fn pfn = (Fn)dlsym(g_pLibrary, szName);
    if (!pfn)
    {
        fprintf(stderr, "CallbackRouting: no %s\n", szName);
        exit(2);
    }
    return pfn;
}
#define FUNCTION(name) Function<decltype(&name)>(#name)

/* Until n callbacks have arrived, at most 2 s: a library may call back
   after its wait has ended. */
void AwaitArrivals(int n)
{
    for (int nMs = 0; g_nArrivals < n && nMs < 2000; nMs++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/* Event 1 of the board raised, as the user design's register 0x3EC does. */
void Raise(short nHandle)
{
    short nStatus = 0;
    for (uint32_t dwPulse : {1u, 0u})
        FUNCTION(ZorvanWrite)(nHandle, 1, 0x3EC, &dwPulse, 4, 1, &nStatus);
    FUNCTION(ZorvanWaitOnEvent)(nHandle, 1, 1000, &nStatus);
}

short Open(int nSlot)
{
    short nHandle = 0, nStatus = 0;
    FUNCTION(ZorvanInitialize)(nSlot, &nHandle, &nStatus);
    if (nStatus != 0)
    {
        fprintf(stderr, "CallbackRouting: slot %d: status %d\n", nSlot, nStatus);
        exit(2);
    }
    return nHandle;
}

void PrintArrivals()
{
    for (int n = 0; n < g_nArrivals && n < MAX_ARRIVALS; n++)
        printf("%c %d %d %d\n", g_aArrivals[n].cWho, g_aArrivals[n].anArg[0],
               g_aArrivals[n].anArg[1], g_aArrivals[n].anArg[2]);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || !(g_pLibrary = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)))
    {
        fprintf(stderr, "usage: CallbackRouting LIBRARY boards|late|fill N (%s)\n", dlerror());
        return 2;
    }
    std::string sMode = argv[2];
    short nStatus = 0;
    if (sMode == "boards")
    {
        short nHandle7 = Open(7), nHandle8 = Open(8);
        FUNCTION(ZorvanSetEvent)(nHandle7, 1, 1, CallbackA, 111, &nStatus);
        FUNCTION(ZorvanSetEvent)(nHandle8, 1, 1, CallbackB, 222, &nStatus);
        Raise(nHandle7);
        AwaitArrivals(1);
        Raise(nHandle8);
        AwaitArrivals(2);
        FUNCTION(ZorvanSetEvent)(nHandle7, 1, 0, nullptr, 0, &nStatus);
        FUNCTION(ZorvanSetEvent)(nHandle8, 1, 0, nullptr, 0, &nStatus);
    }
    else if (sMode == "late")
    {
        short nHandle = Open(7);
        FUNCTION(ZorvanSetEvent)(nHandle, 1, 1, CallbackA, 111, &nStatus);
        Raise(nHandle);
        AwaitArrivals(1);
        FUNCTION(ZorvanSetEvent)(nHandle, 1, 0, nullptr, 0, &nStatus);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    else if (sMode == "fill" && argc == 4)
    {
        short nHandle = Open(7);
        for (int nEvent = 1; nEvent <= atoi(argv[3]); nEvent++)
        {
            FUNCTION(ZorvanSetEvent)(nHandle, nEvent, 1, CallbackA, nEvent, &nStatus);
            printf("event %d: status %d\n", nEvent, nStatus);
        }
        char szText[128] = "";
        short nTextStatus = 0;
        FUNCTION(ZorvanGetErrorString)(nStatus, szText, sizeof szText, &nTextStatus);
        printf("text: %s\n", szText);
        FUNCTION(ZorvanSetEvent)(nHandle, 1, 1, CallbackA, 1, &nStatus);
        printf("event 1 again: status %d\n", nStatus);
        FUNCTION(ZorvanSetEvent)(nHandle, 1, 0, nullptr, 0, &nStatus);
    }
    else
    {
        fprintf(stderr, "usage: CallbackRouting LIBRARY boards|late|fill N\n");
        return 2;
    }
    PrintArrivals();
    return 0;
}
