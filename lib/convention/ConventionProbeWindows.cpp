/*
 * ConventionProbeWindows.cpp - the calling convention of a 32-bit
 * ZORVAN.dll, measured at its first call (ConventionProbe.h).
 */
#include "ConventionProbe.h"

#if !defined(__i386__)
#error "the calling-convention probe is for 32-bit x86 Windows"
#endif

/* EBX keeps the frame, ESI the aligned stack pointer from before the
   arguments were pushed. Written in assembly alone, since C cannot
   restore the stack pointer; cdecl, so that no compiler option changes
   how it is called itself. */
__attribute__((naked, cdecl)) int CallCountingArguments(decltype(&ZorvanInitialize), int, short *,
                                                        short *)
{
    __asm__("pushl %ebx\n\t"
            "pushl %esi\n\t"
            "movl %esp, %ebx\n\t"
            "andl $-16, %esp\n\t"
            "subl $4, %esp\n\t"
            "movl %esp, %esi\n\t"
            "pushl 24(%ebx)\n\t"
            "pushl 20(%ebx)\n\t"
            "pushl 16(%ebx)\n\t"
            "call *12(%ebx)\n\t"
            "movl %esi, %eax\n\t"
            "subl %esp, %eax\n\t"
            "movl %ebx, %esp\n\t"
            "popl %esi\n\t"
            "popl %ebx\n\t"
            "ret");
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
