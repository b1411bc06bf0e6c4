/*
 * TestHooks.cpp - what the in-process tests reach behind the driver
 * interface (SimTesting.h); never exported.
 */
#include "SimTesting.h"

#include "ChassisState.h"
#include "Entry.h"
#include "TestControls.h"
#include "Trace.h"

using namespace zsim;

// Puts the library's shared state back to its start between tests and lets tests look at board
// memory and the event thread. The reset stops the thread before it locks st.mtx, then clears the
// state under that lock, taking st.mtxError inside it for the recorded failure. The two queries
// lock st.mtx as well.
void SimResetForTests()
{
    StopEventThread();
    SimState &st = State();
    std::lock_guard<std::mutex> lk(st.mtx);
    FreeAllBoards(st);
    st.bHaveOpened = false;
    CloseLibraryStore();
    {
        std::lock_guard<std::mutex> lkError(st.mtxError);
        st.bHaveFailure = false;
        st.szFailureText[0] = '\0';
    }
    CloseTrace();
    SetStandInLoadRead(nullptr);
    ReadSettings(st); /* the call counters start again with the controls */
}

uint64_t SimMappedBytesForTests()
{
    SimState &st = State();
    std::lock_guard<std::mutex> lk(st.mtx);
    uint64_t qwBytes = 0;
    for (const std::unique_ptr<Board> &pBoard : st.vpBoards)
        if (pBoard->pdwMemory)
            qwBytes += MemoryBytes(*pBoard);
    return qwBytes;
}

bool SimEventThreadRunningForTests()
{
    SimState &st = State();
    std::lock_guard<std::mutex> lk(st.mtx);
    // joinable stays true until the thread is joined or detached, even when its function has
    // already returned.
    return st.thrEvents.joinable();
}

void SimStandInLoadReadForTests(std::function<void(const char *szFileName)> fnRead)
{
    SetStandInLoadRead(std::move(fnRead));
}
