/*
 * FakeDriver.h - what a test linking the fake driver in process may call
 * beside the 17 driver functions.
 */
#ifndef ZORVAN_FAKE_DRIVER_H
#define ZORVAN_FAKE_DRIVER_H

#include <functional>
#include <string>
#include <vector>

/* Drops all board state and scripting, as a fresh process would start;
   with bKeepCalls the calls from here on are kept for FakeDriverCalls. */
void FakeDriverReset(bool bKeepCalls = false);

/* The calls kept since the reset, one line each as in the record file. */
const std::vector<std::string> &FakeDriverCalls();

/* The k-th ZorvanLoadStatus after a ZorvanLoad (k from 0) answers the
   script's percentage and status. */
struct FakeLoadAnswer
{
    short nPercent;
    short nStatus;
};
void FakeDriverScriptLoad(std::function<FakeLoadAnswer(int)> fnScript);

/* While the event is enabled, nThreads threads of the driver's raise the
   callback up to nRaisesEach times each, as a driver delivering on threads
   of its own does; disabling the event stops and joins them. */
void FakeDriverRaiseCallbacks(int nThreads, int nRaisesEach);

/* The text that ZorvanGetErrorString gives for nStatus, unless
   ZORVAN_FAKE_FULL_TEXTS asks for a full buffer. */
void FakeErrorText(int nStatus, char *szText, int nSize);

#endif /* ZORVAN_FAKE_DRIVER_H */
