/*
 * SimStatus.h - status codes of the simulated ZORVAN library.
 *
 * Small negative numbers, as a driver's usually are, so that the program's
 * exit codes built from them (low 8 bits) never collide with its own.
 */
#ifndef ZORVAN_SIM_STATUS_H
#define ZORVAN_SIM_STATUS_H

const short ZV_OK = 0;
const short ZV_NO_BOARD = -1;
const short ZV_BAD_HANDLE = -2;
const short ZV_NULL_POINTER = -3;
const short ZV_BAD_SPACE = -4;
const short ZV_BAD_WIDTH = -5;
const short ZV_BAD_OFFSET = -6;
const short ZV_UNALIGNED = -7;
const short ZV_BAD_COUNT = -8;
const short ZV_FILE_ERROR = -9;
const short ZV_BAD_TARGET = -10;
const short ZV_NO_LOAD = -11;
const short ZV_BAD_EVENT = -12;
const short ZV_TIMEOUT = -13;
const short ZV_BAD_DIRECTION = -14;
const short ZV_BAD_SIZE = -15;
const short ZV_NO_MEMORY = -16;
const short ZV_NOT_SUPPORTED = -17;
const short ZV_BAD_ARGUMENT = -18;
/* The host refused a resource (memory, a thread) or the library met a
   failure it did not expect: the call did nothing. */
const short ZV_NO_RESOURCES = -19;

#endif /* ZORVAN_SIM_STATUS_H */
