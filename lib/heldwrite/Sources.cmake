# The held-back write's sources, the platform's file chosen, for its
# library here and for the fuzz build of the simulated board.
set(ZORVAN_HELD_WRITE_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  set(ZORVAN_HELD_WRITE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HeldWriteWindows.cpp)
else()
  set(ZORVAN_HELD_WRITE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HeldWritePosix.cpp)
endif()
