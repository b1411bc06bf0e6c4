# mingw-w64-common.cmake - what the two Windows toolchain files share; each
# sets CMAKE_SYSTEM_PROCESSOR and ZORVAN_MINGW_PREFIX (the compiler's
# target triplet) before it includes this file.
#
# The POSIX thread model of the compiler is used: the simulated board runs
# an event thread with std::thread and std::mutex, which the win32 model
# of this compiler version does not provide.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_CXX_COMPILER NAMES ${ZORVAN_MINGW_PREFIX}-g++-posix ${ZORVAN_MINGW_PREFIX}-g++
             REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${ZORVAN_MINGW_PREFIX}-gcc-posix ${ZORVAN_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${ZORVAN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORVAN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC, C++ and thread runtimes go into each binary, so that a folder
# holding ZorvanExampleC.exe and ZORVAN.dll runs on a Windows machine with
# nothing else installed (32-bit: no libgcc_s_dw2-1.dll either). Windows'
# own DLLs are still linked through their import libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# A callback passed with the wrong calling convention only warns in C, and
# crashes at run time in a 32-bit __stdcall build.
set(CMAKE_C_FLAGS_INIT "-Werror=incompatible-pointer-types")
