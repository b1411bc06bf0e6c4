# The simulated board's sources, for the library and the command here and
# for the fuzz target's own build, one folder per part:
#   model/    the device: boards, the user FPGA design, events, loads
#   exports/  the 17 exported functions
#   chassis/  what a board keeps between runs, and ZorvanSimChassis
#   host/     the host under it: memory, files, settings, trace, warnings
#   testing/  what exists only for the tests: the controls and the hooks
#   status/   the status codes and their generic texts
# The trace line's formatting, the trace file's open and the held-back
# write are libraries of their own (lib/trace/, lib/tracefile/,
# lib/heldwrite/), shared with the tracing library.
#   ZORVAN_SIM_SOURCES  the library's sources, the platform's files chosen,
#                       but for its board memory
#   ZORVAN_SIM_MEMORY   the board memory, the host's pages (the fuzz build
#                       has its own)
#   ZORVAN_SIM_INCLUDE  the folders of its headers
set(ZORVAN_SIM_INCLUDE
  ${CMAKE_CURRENT_LIST_DIR}/model
  ${CMAKE_CURRENT_LIST_DIR}/chassis
  ${CMAKE_CURRENT_LIST_DIR}/host
  ${CMAKE_CURRENT_LIST_DIR}/testing
  ${CMAKE_CURRENT_LIST_DIR}/exports
  ${CMAKE_CURRENT_LIST_DIR}/status)
set(ZORVAN_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/model/Board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model/Chassis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model/Design.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model/Events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model/Load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports/Exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exports/TestHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chassis/ChassisState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/ConfigurationFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/Trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/Warnings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/testing/TestControls.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/status/Sources.cmake)
list(APPEND ZORVAN_SIM_SOURCES ${ZORVAN_SIM_STATUS_SOURCES})
if(WIN32)
  list(APPEND ZORVAN_SIM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/chassis/StateWindows.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/host/SimWindows.cpp)
else()
  list(APPEND ZORVAN_SIM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/chassis/StatePosix.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/host/SimPosix.cpp)
endif()
set(ZORVAN_SIM_MEMORY ${CMAKE_CURRENT_LIST_DIR}/host/BoardMemory.cpp)
