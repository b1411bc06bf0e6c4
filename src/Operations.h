/*
 * Operations.h - the eleven keyword operations. Each makes its fixed
 * sequence of driver calls on the open board nHandle; every call writes
 * *pnStatus, so on return it holds the status of the operation's last
 * call. An operation that hands a status to CheckStatus ends the process
 * there on a failure. The return value is 0, or one of the program's own
 * exit codes (Messages.h) for an outcome that the closing line alone would
 * not show.
 */
#ifndef ZORVAN_OPERATIONS_H
#define ZORVAN_OPERATIONS_H

#include <stdint.h>

#include <atomic>

#include "Zorvan.h"

/* The board types that ZorvanGetBoardType reports and the operations
   choose by: the QT410 family routes its I/O banks and raises its events
   by itself, the QT720 family has the DMA design and the pulse register.
   Any other code is a board that none of that is known of. */
enum BOARD_TYPE
{
    BOARD_QT410 = 1,
    BOARD_QT410E = 2,
    BOARD_QT720 = 3,
    BOARD_QT720E = 4
};

/* Events counted by the interrupt demonstration, by the driver's callback
   and the main thread alike, in one word with what the callback needs to
   stop in time:
     bits 0 to 31   the count;
     bits 32 to 47  callbacks that have counted and not yet printed;
     bit 63         closed: from the disabling call on, a callback neither
                    counts nor prints.
   0 at the start: open, nothing counted. */
extern std::atomic<uint64_t> nInterruptCount;

/* The count alone. */
int32_t InterruptsCounted();

/* Closes the count, then returns once every callback that counted before
   has printed its line. */
void CloseInterruptCount();

/* LOAD_VOLATILE (nTarget 0), LOAD_EEPROM (nTarget 1): LoadConfiguration.cpp */
enum
{
    LOAD_TARGET_VOLATILE = 0,
    LOAD_TARGET_EEPROM = 1
};
int LoadConfiguration(short nHandle, int nTarget, const char *szFileName, short *pnPercent,
                      short *pnStatus);

/* READ_REG, READ_MEM, WRITE_REG, WRITE_MEM at the byte offset nOffset:
   WordAccess.cpp */
int ReadRegisterWord(short nHandle, int32_t nOffset, uint32_t *pdwData, short *pnStatus);
int ReadMemoryWord(short nHandle, int32_t nOffset, uint32_t *pdwData, short *pnStatus);
int WriteRegisterWord(short nHandle, int32_t nOffset, uint32_t *pdwData, short *pnStatus);
int WriteMemoryWord(short nHandle, int32_t nOffset, uint32_t *pdwData, short *pnStatus);

/* IOBANKBYPASS with the routing value nBypass: IoBankBypass.cpp */
int RouteIoBanks(short nHandle, uint8_t nBypass, short *pnBoardType, short *pnStatus);

/* INTERRUPT: InterruptDemo.cpp */
int ZORVAN_CALL InterruptCallback(int nArg1, int nArg2, int nArg3);
int DemonstrateInterrupts(short nHandle, short *pnBoardType, short *pnStatus);

/* DMA_READ, DMA_WRITE of dwSize bytes (4 or more): DmaTest.cpp. The
   buffers are the caller's to free. */
int DmaReadTest(short nHandle, uint32_t dwSize, short *pnBoardType, uint32_t *pdwData,
                uint32_t **ppadwDataWr, uint32_t **ppadwDataRd, short *pnStatus);
int DmaWriteTest(short nHandle, uint32_t dwSize, short *pnBoardType, uint32_t *pdwData,
                 uint32_t **ppadwDataWr, uint32_t **ppadwDataRd, short *pnStatus);

/* SUM: BoardSummary.cpp. The driver is told that the summary holds
   nSize characters with its NUL (SUMMARY_SIZE); szSummary holds
   nSize + DRIVER_ROOM (Messages.h), room for a driver that writes past
   that size. */
const int SUMMARY_SIZE = 512;
int PrintBoardSummary(short nHandle, char *szSummary, int nSize, short *pnStatus);

#endif /* ZORVAN_OPERATIONS_H */
