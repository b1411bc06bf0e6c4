/*
 * Numbers.h - the command line's numbers, read whole or refused: the slot
 * or bus/device address, the operations' offsets, routing value and DMA
 * byte count, and the rate tool's sizes.
 *
 * Each text may carry spaces and tabs before and after its number and
 * nothing else. Nothing wraps: a value outside its range is refused, not
 * cut to its low bits.
 */
#ifndef ZORVAN_NUMBERS_H
#define ZORVAN_NUMBERS_H

#include <stdint.h>

enum NUMBER_RESULT
{
    NUMBER_OK,
    NUMBER_MALFORMED,    /* no number, or something after it */
    NUMBER_OUT_OF_RANGE, /* a number, but not one the parameter can take */
    NUMBER_NOT_OPENABLE  /* a bus address whose domain or function is not 0 */
};

/* Decimal with an optional sign (leading zeros stay decimal), or
   hexadecimal after 0x or 0X without a sign, from nLowest to nHighest
   (both within a signed 64-bit number's range): the operations' numbers
   and the simulated board's ZORVAN_SIM_* values. */
NUMBER_RESULT ParseInteger(const char *szText, int64_t nLowest, int64_t nHighest, int64_t *pnValue);
/* The same forms as offsets: decimal
   -2147483648..2147483647 or hexadecimal up to 0xFFFFFFFF, which is taken
   as its 32-bit pattern. */
NUMBER_RESULT ParseOffset(const char *szText, int32_t *pnOffset);
/* The same forms, 0..255. */
NUMBER_RESULT ParseRouting(const char *szText, uint8_t *pnValue);
/* The same forms, 4..4294967295: a test needs one whole word to compare. */
NUMBER_RESULT ParseByteCount(const char *szText, uint32_t *pdwSize);
/* A byte count, 4..4294967295, that may carry a K, M or G (either case)
   right after its digits, for 2^10, 2^20 or 2^30 bytes: "64K" is 65536,
   "0x10M" 16 MiB. */
NUMBER_RESULT ParseSize(const char *szText, uint32_t *pdwSize);

/* Windows slot numbers and the numeric Linux form: decimal, hexadecimal
   after 0x, octal after a leading 0, each with an optional sign. Also the
   form lspci shows, BB:DD.F or DDDD:BB:DD.F, read as bus x 256 + device;
   the domain must be 0000 and the function 0. The result must be a
   non-negative 16-bit slot, 0..32767. */
NUMBER_RESULT ParseSlot(const char *szText, short *pnSlot);

/* The words in which a slot is refused, wherever one is read:
   "The slot or address "0x8000" is out of range: expected a slot number
   from 0 to 32767 (...) or a bus/device address as lspci shows it (...)".
   SlotProblem: what is wrong with a text that ParseSlot refused with
   result; SlotForms: what ParseSlot takes. */
const char *SlotProblem(NUMBER_RESULT result);
const char *SlotForms();

#endif /* ZORVAN_NUMBERS_H */
