# The simulated board's sources, for the library and the command here and
# for the fuzz target's own build. The trace line's formatting is shared
# with the tracing library (tracer/).
set(ZORVAN_SIM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../src/driver/ZorvanTrace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChassisState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Design.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Exports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimPlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatePlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Warnings.cpp)
