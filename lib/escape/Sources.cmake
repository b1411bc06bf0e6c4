# The escape function's sources, for its library here and for the fuzz
# builds, which compile them again with clang.
set(ZORVAN_ESCAPE_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
set(ZORVAN_ESCAPE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Escape.cpp)
