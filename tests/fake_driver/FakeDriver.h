/*
 * FakeDriver.h - what a test linking the fake driver in process may call
 * beside the 17 driver functions.
 */
#ifndef ZORVAN_FAKE_DRIVER_H
#define ZORVAN_FAKE_DRIVER_H

/* Drops all board state, as a fresh process would start. */
void FakeDriverReset();

/* The text that ZorvanGetErrorString gives for nStatus, unless
   ZORVAN_FAKE_FULL_TEXTS asks for a full buffer. */
void FakeErrorText(int nStatus, char *szText, int nSize);

#endif /* ZORVAN_FAKE_DRIVER_H */
