/*
 * ConventionProbeWindows.cpp - the calling convention of a 32-bit
 * ZORVAN.dll, measured at its first call (ConventionProbe.h).
 */
#include "ConventionProbe.h"

#include <stdint.h>

#if !defined(__i386__)
#error "the calling-convention probe is for 32-bit x86 Windows"
#endif

/* Calls pfn with the nWords 32-bit arguments of anWords, the first one
   first, and returns the bytes of them that it left on the stack: all of
   them from a __cdecl function, none from a __stdcall one. EBX keeps the
   frame, ESI the stack pointer from before the arguments were pushed,
   chosen so that the call is made with an aligned stack. Written in
   assembly alone, since C cannot restore the stack pointer; cdecl, so
   that no compiler option changes how it is called itself. */
__attribute__((naked, cdecl)) static int CallCountingWords(const void *, const int *, int)
{
    __asm__("pushl %ebx\n\t"
            "pushl %esi\n\t"
            "movl %esp, %ebx\n\t"
            "movl 20(%ebx), %ecx\n\t"
            "leal 0(,%ecx,4), %eax\n\t"
            "movl %esp, %esi\n\t"
            "subl %eax, %esi\n\t"
            "andl $-16, %esi\n\t"
            "addl %eax, %esi\n\t"
            "movl %esi, %esp\n\t"
            "movl 16(%ebx), %edx\n\t"
            "1:\n\t"
            "testl %ecx, %ecx\n\t"
            "jz 2f\n\t"
            "decl %ecx\n\t"
            "pushl (%edx,%ecx,4)\n\t"
            "jmp 1b\n\t"
            "2:\n\t"
            "call *12(%ebx)\n\t"
            "movl %esi, %eax\n\t"
            "subl %esp, %eax\n\t"
            "movl %ebx, %esp\n\t"
            "popl %esi\n\t"
            "popl %ebx\n\t"
            "ret");
}

int CallCountingArguments(decltype(&ZorvanInitialize) pfnInitialize, int nSlot, short *pnHandle,
                          short *pnStatus)
{
    const int anWords[] = {nSlot, (int)(intptr_t)pnHandle, (int)(intptr_t)pnStatus};
    return CallCountingWords((const void *)pfnInitialize, anWords, 3);
}

int CallTextQueryCountingArguments(decltype(&ZorvanGetErrorString) pfnGetErrorString, int nError,
                                   char *szError, int nSize, short *pnStatus)
{
    const int anWords[] = {nError, (int)(intptr_t)szError, nSize, (int)(intptr_t)pnStatus};
    int nLeft = CallCountingWords((const void *)pfnGetErrorString, anWords, 4);
    return nLeft == 16 ? 12 : nLeft == 0 ? 0 : -1;
}

const char *ConventionName(int nLeft)
{
    return nLeft == 12 ? "__cdecl" : nLeft == 0 ? "__stdcall" : "neither __cdecl nor __stdcall";
}

const char *ZipOfConvention(int nLeft)
{
    return nLeft == 12  ? "ZorvanExampleC-" ZORVAN_VERSION "-win32.zip"
           : nLeft == 0 ? "ZorvanExampleC-" ZORVAN_VERSION "-win32-stdcall.zip"
                        : nullptr;
}
