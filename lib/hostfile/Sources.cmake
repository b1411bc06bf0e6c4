# The trace file's sources, the platform's file chosen, for its library
# here and for the fuzz build of the simulated board.
set(ZORVAN_HOST_FILE_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  set(ZORVAN_HOST_FILE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostFileWindows.cpp)
else()
  set(ZORVAN_HOST_FILE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostFilePosix.cpp)
endif()
