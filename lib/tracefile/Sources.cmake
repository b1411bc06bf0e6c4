# The trace file's sources, the platform's file chosen, for its library
# here and for the fuzz build of the simulated board.
set(ZORVAN_TRACE_FILE_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  set(ZORVAN_TRACE_FILE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TraceFileWindows.cpp)
else()
  set(ZORVAN_TRACE_FILE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/TraceFilePosix.cpp)
endif()
