/*
 * TracerPosix.cpp - the tracing library's host pieces on Linux and other
 * POSIX systems.
 */
#include "TracerPlatform.h"
#include "Escape.h"
#include "HeldWrite.h"
#include "TraceFile.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace ztracer
{

/* Why szPath is no file to load: not a regular file, or one that cannot
   be opened at once (a FIFO would hold dlopen until a writer came). Empty
   when it is one. */
static std::string NotALibraryFile(const char *szPath)
{
    int fd = open(szPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return strerror(errno);
    struct stat info;
    std::string sWhy;
    if (fstat(fd, &info) != 0)
        sWhy = strerror(errno);
    else if (!S_ISREG(info.st_mode))
        sWhy = std::string("it is ") + zhost::FileKind(info.st_mode) + ", not a library file";
    close(fd);
    return sWhy;
}

void *LoadMakerLibrary(const char *szPath, std::string *psPath, Pieces *pWhy)
{
    if (!szPath)
    {
        *pWhy = {"no library to pass the calls to: ZORVAN_TRACE_LIBRARY is not set, and "
                 "ZorvanExampleC-traced found none"};
        return nullptr;
    }
    *psPath = szPath;
    /* A bare name would be searched for, and found in the tracing
       library's own place first. */
    if (!strchr(szPath, '/'))
    {
        *pWhy = {"cannot load ", szPath, ": ZORVAN_TRACE_LIBRARY must name it by its path"};
        return nullptr;
    }
    std::string sWhy = NotALibraryFile(szPath);
    if (!sWhy.empty())
    {
        *pWhy = {"cannot load ", szPath, ": " + sWhy};
        return nullptr;
    }
    void *pLibrary = dlopen(szPath, RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary)
    {
        const char *szError = dlerror();
        sWhy = szError ? szError : "the loader gave no reason";
        /* The loader's text starts with the path, which the text names. */
        std::string sPathFirst = *psPath + ": ";
        if (sWhy.compare(0, sPathFirst.size(), sPathFirst) == 0)
            sWhy.erase(0, sPathFirst.size());
        *pWhy = {"cannot load ", szPath, ": " + sWhy};
        return nullptr;
    }
    /* Looked up in the loaded library and what it needs, never in the
       process: a copy of this library, or another tree's, is found too. */
    if (dlsym(pLibrary, ZORVAN_TRACER_MARK))
    {
        dlclose(pLibrary);
        *pWhy = {"cannot load ", szPath, ": it is a tracing library, not the maker's"};
        return nullptr;
    }
    return pLibrary;
}

void *FindMakerFunction(void *pLibrary, const char *szName)
{
    return dlsym(pLibrary, szName);
}

struct CodeSearch
{
    uintptr_t uFunction;
    std::vector<CodeRange> *pCode;
};

/* The executable segments of the loaded object that holds the function. */
static int AddObjectCode(struct dl_phdr_info *pInfo, size_t, void *pvSearch)
{
    CodeSearch *pSearch = (CodeSearch *)pvSearch;
    bool bHolds = false;
    for (int n = 0; n < pInfo->dlpi_phnum; n++)
    {
        const ElfW(Phdr) &segment = pInfo->dlpi_phdr[n];
        uintptr_t uBegin = pInfo->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && pSearch->uFunction >= uBegin &&
            pSearch->uFunction < uBegin + segment.p_memsz)
            bHolds = true;
    }
    if (!bHolds)
        return 0;
    for (int n = 0; n < pInfo->dlpi_phnum; n++)
    {
        const ElfW(Phdr) &segment = pInfo->dlpi_phdr[n];
        uintptr_t uBegin = pInfo->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X))
            pSearch->pCode->push_back({uBegin, uBegin + segment.p_memsz});
    }
    return 1;
}

void AddLibraryCode(const void *pFunction, std::vector<CodeRange> *pCode)
{
    CodeSearch search = {(uintptr_t)pFunction, pCode};
    dl_iterate_phdr(AddObjectCode, &search);
}

int CallMakerInitialize(InitializeFn pfn, int nSlot, short *pnHandle, short *pnStatus, Pieces *)
{
    return pfn(nSlot, pnHandle, pnStatus);
}

void Warn(const std::string &sText)
{
    std::string sLine = EscapedText(sText, ESCAPE_LINE) + "\n";
    WriteHeld(STDERR_FILENO, sLine.data(), sLine.size());
}

unsigned long CurrentThread()
{
#if defined(__linux__)
    return (unsigned long)syscall(SYS_gettid);
#else
    return (unsigned long)(uintptr_t)pthread_self();
#endif
}

} // namespace ztracer
