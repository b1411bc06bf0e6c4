# mingw-w64-naming.cmake - read by CMake after its own MinGW rules (through
# CMAKE_USER_MAKE_RULES_OVERRIDE, set by mingw-w64-common.cmake).
#
# MinGW's rules name a DLL libNAME.dll. The program must import ZORVAN.dll,
# the name of the board maker's library, so that the maker's DLL can be
# dropped in beside the program in place of the simulated one.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")
