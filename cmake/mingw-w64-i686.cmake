# mingw-w64-i686.cmake - cross-builds the 32-bit Windows program and
# ZORVAN.dll on Debian with the mingw-w64 compiler (g++-mingw-w64-i686).
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#         -DZORVAN_BUILD_TESTS=OFF [-DZORVAN_CALL=__stdcall]
#
# 32-bit Windows has two calling conventions a maker's DLL may use:
# ZORVAN_CALL empty is __cdecl, the compiler's default.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZORVAN_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# The simulated board backs its memory (1 GiB on the QT720) in one piece.
# A 32-bit program that is large-address-aware gets 4 GiB of address space
# on 64-bit Windows instead of 2 GiB, where no free gap that large is left
# once the DLLs are loaded.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
