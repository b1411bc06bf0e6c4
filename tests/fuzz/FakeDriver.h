/*
 * FakeDriver.h - the fuzz target's in-process ZORVAN library: answers
 * from a small deterministic board, and stops the fuzzer on any argument
 * that the program must never pass.
 */
#ifndef ZORVAN_FUZZ_FAKE_DRIVER_H
#define ZORVAN_FUZZ_FAKE_DRIVER_H

/* Drops all board state: every input starts with a fresh process. */
void FakeDriverReset();

/* The text that ZorvanGetErrorString gives for nStatus. */
void FakeErrorText(int nStatus, char *szText, int nSize);

#endif /* ZORVAN_FUZZ_FAKE_DRIVER_H */
