# The number readers' sources, for their library here and for the fuzz
# builds, which compile them again with clang.
set(ZORVAN_NUMBERS_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
set(ZORVAN_NUMBERS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Numbers.cpp)
