# The trace line's sources, for its library here and for the fuzz build of
# the simulated board, which compiles them again with clang.
set(ZORVAN_TRACE_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
set(ZORVAN_TRACE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZorvanTrace.cpp)
