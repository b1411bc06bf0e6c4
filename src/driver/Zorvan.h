/*
 * Zorvan.h - interface of the board maker's driver library ZORVAN.
 *
 * The program reaches the board only through these 17 functions. The
 * library itself is closed; this header is the contract that both the
 * maker's library and the project's simulated board (sim/) are held to.
 *
 * Conventions shared by every function:
 * - Every argument is one 32-bit value. 16-bit quantities (slot, handle,
 *   status codes) are passed sign-extended as int.
 * - The first argument is the board handle written by ZorvanInitialize,
 *   except for ZorvanInitialize and ZorvanGetErrorString.
 * - The last argument points to a 16-bit signed status that every call
 *   sets: 0 is success, any other value a failure whose text
 *   ZorvanGetErrorString gives. A call that fails writes nothing through
 *   its other out-arguments unless its description says otherwise.
 * - Out-arguments are 16-bit (short) unless stated; data words are 32-bit
 *   (uint32_t). The library writes no more than an argument's width.
 * - A width or size argument of 4 is the byte width of one data word;
 *   counts are in words; offsets are in bytes.
 * - Return values carry nothing: the program never reads them.
 */
#ifndef ZORVAN_H
#define ZORVAN_H

#include <stdint.h>

/* Calling convention of the library's functions. The maker's Windows
   library may need __stdcall; a build against it sets ZORVAN_CALL. */
#ifndef ZORVAN_CALL
#define ZORVAN_CALL
#endif

/* Symbol visibility: the simulated board defines ZORVAN_BUILD_LIBRARY
   while it builds the library itself. A Windows program calls the
   functions through the stubs of its import library: the program
   delay-loads ZORVAN.dll, and on 32-bit Windows a call declared dllimport
   would bypass the delay-load stub. */
#if defined(_WIN32)
#if defined(ZORVAN_BUILD_LIBRARY)
#define ZORVAN_API __declspec(dllexport)
#else
#define ZORVAN_API
#endif
#elif defined(__GNUC__)
#define ZORVAN_API __attribute__((visibility("default")))
#else
#define ZORVAN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Event callback: three 32-bit arguments whose meaning is the library's,
   returns 0. Called for each event while the event is enabled, possibly
   on a thread of the library's own. */
typedef int(ZORVAN_CALL *ZORVAN_EVENT_CALLBACK)(int nArg1, int nArg2, int nArg3);

/* Opens the board in slot nSlot (Windows: PCI/PXI slot number; Linux:
   bus/device address such as 0x60c) and writes its handle to *pnHandle.
   No handle is released: the board stays open until the process ends. */
ZORVAN_API int ZORVAN_CALL ZorvanInitialize(int nSlot, short *pnHandle, short *pnStatus);

/* Starts loading the FPGA configuration file szFileName into the volatile
   configuration (nTarget 0) or the EEPROM (nTarget 1). nMode is 1. The
   call may return before the load is complete: ZorvanLoadStatus follows
   it. Fails when the file cannot be opened. */
ZORVAN_API int ZORVAN_CALL ZorvanLoad(int nHandle, int nTarget, const char *szFileName, int nMode,
                                      short *pnStatus);

/* Writes the progress of the current load, in percent, to *pnPercent.
   Reports exactly 100 once the load is complete. */
ZORVAN_API int ZORVAN_CALL ZorvanLoadStatus(int nHandle, short *pnPercent, short *pnStatus);

/* Single-word access to the user FPGA's register space and memory space:
   nOffset is a byte offset, nSize is 4, *pdwData is the word. */
ZORVAN_API int ZORVAN_CALL ZorvanReadRegister(int nHandle, int nOffset, uint32_t *pdwData,
                                              int nSize, short *pnStatus);
ZORVAN_API int ZORVAN_CALL ZorvanReadMemory(int nHandle, int nOffset, uint32_t *pdwData, int nSize,
                                            short *pnStatus);
ZORVAN_API int ZORVAN_CALL ZorvanWriteRegister(int nHandle, int nOffset, const uint32_t *pdwData,
                                               int nSize, short *pnStatus);
ZORVAN_API int ZORVAN_CALL ZorvanWriteMemory(int nHandle, int nOffset, const uint32_t *pdwData,
                                             int nSize, short *pnStatus);

/* Programmed block access: nCount words of nWidth (4) bytes between the
   buffer and space nSpace (1 registers, 2 memory) from byte offset
   nOffset on. */
ZORVAN_API int ZORVAN_CALL ZorvanWrite(int nHandle, int nSpace, int nOffset,
                                       const uint32_t *padwData, int nWidth, int nCount,
                                       short *pnStatus);
ZORVAN_API int ZORVAN_CALL ZorvanRead(int nHandle, int nSpace, int nOffset, uint32_t *padwData,
                                      int nWidth, int nCount, short *pnStatus);

/* DMA transfer of nCount words of nWidth (4) bytes: nDirection 0 fills
   the buffer from the board, 1 sends the buffer to the board. The user
   FPGA design decides where on the board the words go (its registers
   0x3F0, 0x3F4 and 0x3F8). nReserved1 and nReserved2 are 0. */
ZORVAN_API int ZORVAN_CALL ZorvanDmaTransfer(int nHandle, int nDirection, uint32_t *padwData,
                                             int nWidth, int nCount, int nReserved1, int nReserved2,
                                             short *pnStatus);

/* Writes the board's type code to *pnBoardType. */
ZORVAN_API int ZORVAN_CALL ZorvanGetBoardType(int nHandle, short *pnBoardType, short *pnStatus);

/* Writes a NUL-terminated summary text of at most nSize bytes, the NUL
   included, to szSummary. */
ZORVAN_API int ZORVAN_CALL ZorvanGetBoardSummary(int nHandle, char *szSummary, int nSize,
                                                 short *pnStatus);

/* Writes the NUL-terminated text of status nError, at most nSize bytes
   with the NUL, to szError. Takes no handle. */
ZORVAN_API int ZORVAN_CALL ZorvanGetErrorString(int nError, char *szError, int nSize,
                                                short *pnStatus);

/* Enables (nEnable 1) or disables (0) event nEvent. While it is enabled
   the library calls pfnCallback once for each event; nParam is the
   library's (111 when enabling, 0 when disabling). pfnCallback is null
   when disabling. */
ZORVAN_API int ZORVAN_CALL ZorvanSetEvent(int nHandle, int nEvent, int nEnable,
                                          ZORVAN_EVENT_CALLBACK pfnCallback, int nParam,
                                          short *pnStatus);

/* Waits up to nTimeout milliseconds for event nEvent. Status 0 when an
   event came; a non-zero status when none came in time. */
ZORVAN_API int ZORVAN_CALL ZorvanWaitOnEvent(int nHandle, int nEvent, int nTimeout,
                                             short *pnStatus);

/* Drops the pending occurrences of event nEvent. */
ZORVAN_API int ZORVAN_CALL ZorvanDiscardEvents(int nHandle, int nEvent, short *pnStatus);

/* Routes the I/O banks to the expansion board or the I/O connector: nValue
   is an 8-bit routing value (0 to 15 are meaningful). */
ZORVAN_API int ZORVAN_CALL ZorvanSetExpansionBoardBypass(int nHandle, int nValue, short *pnStatus);

#ifdef __cplusplus
}
#endif

#endif /* ZORVAN_H */
