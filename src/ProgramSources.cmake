# The program's sources, listed once: for its own build (src/) and for the
# fuzz build, which compiles them again with clang and its own stand-ins.
#   ZORVAN_PROGRAM_SOURCES  the operations, texts, the answers to help and --version
#                           and the system's part (platform/), without main
#                           and the process end;
#                           the number readers are a library of their own
#                           (lib/numbers/)
#   ZORVAN_PROGRAM_MAIN     main's unit
#   ZORVAN_PROGRAM_END      the process end
#   ZORVAN_PROGRAM_UI       the Windows user interface: windows.h on Windows,
#                           elsewhere a terminal stand-in
#   ZORVAN_PROGRAM_INCLUDE  the folder of the program's own headers
set(ZORVAN_PROGRAM_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
set(ZORVAN_PROGRAM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelpAndVersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WordAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardSummary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IoBankBypass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InterruptDemo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DmaTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DmaTransfer.cpp)
set(ZORVAN_PROGRAM_MAIN ${CMAKE_CURRENT_LIST_DIR}/ZorvanExampleC.cpp)
set(ZORVAN_PROGRAM_END ${CMAKE_CURRENT_LIST_DIR}/EndProcess.cpp)
if(WIN32)
  list(APPEND ZORVAN_PROGRAM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/Windows.cpp)
  set(ZORVAN_PROGRAM_UI "")
else()
  list(APPEND ZORVAN_PROGRAM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform/Posix.cpp)
  set(ZORVAN_PROGRAM_UI ${CMAKE_CURRENT_LIST_DIR}/platform/WinUiStandIn.cpp)
endif()
