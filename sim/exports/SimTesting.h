/*
 * SimTesting.h - hooks for the in-process unit tests of the simulated
 * board. Not part of the exported interface: the shared library exports
 * only the 17 driver functions.
 */
#ifndef ZORVAN_SIM_TESTING_H
#define ZORVAN_SIM_TESTING_H

#include <stdint.h>

#include <functional>

/* The environment controls that SimResetForTests reads again. */
const char *const g_aszSimControls[] = {"ZORVAN_SIM_BOARDS",
                                        "ZORVAN_SIM_BOARD_TYPE",
                                        "ZORVAN_SIM_FAIL",
                                        "ZORVAN_SIM_ERROR_STRING_STATUS",
                                        "ZORVAN_SIM_TRACE",
                                        "ZORVAN_SIM_LOAD_SCRIPT",
                                        "ZORVAN_SIM_LOAD_VOLATILE_MS",
                                        "ZORVAN_SIM_LOAD_EEPROM_MS",
                                        "ZORVAN_SIM_EVENT_PERIOD_MS",
                                        "ZORVAN_SIM_EVENT_DELIVERY",
                                        "ZORVAN_SIM_PULSE_DELAY_MS",
                                        "ZORVAN_SIM_WAIT_TIMEOUT",
                                        "ZORVAN_SIM_CORRUPT_WORD",
                                        "ZORVAN_SIM_DMA_RATE",
                                        "ZORVAN_SIM_DMA_COST_US"};

/* Drops every board, board memory, event, load, call counter, the
   recorded failure and the stand-in load read, stops the event thread and
   reads the environment controls again. */
void SimResetForTests();

/* Bytes of board memory currently mapped from the host. */
uint64_t SimMappedBytesForTests();

/* Whether the library's event thread is running. */
bool SimEventThreadRunningForTests();

/* From now on a load reads its file by calling fnRead in the host's place,
   where the host's read runs (outside the library's lock), and the file
   counts as read; an empty fnRead, or the next reset, gives the host's
   read back. */
void SimStandInLoadReadForTests(std::function<void(const char *szFileName)> fnRead);

#endif /* ZORVAN_SIM_TESTING_H */
