/*
 * SimTesting.h - hooks for the in-process unit tests of the simulated
 * board. Not part of the exported interface: the shared library exports
 * only the 17 driver functions.
 */
#ifndef ZORVAN_SIM_TESTING_H
#define ZORVAN_SIM_TESTING_H

#include <stdint.h>

/* Drops every board, board memory, event, load, call counter and the
   recorded failure, stops the event thread and reads the environment
   controls again. */
void SimResetForTests();

/* Bytes of board memory currently mapped from the host. */
uint64_t SimMappedBytesForTests();

/* Whether the library's event thread is running. */
bool SimEventThreadRunningForTests();

#endif /* ZORVAN_SIM_TESTING_H */
