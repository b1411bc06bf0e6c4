# The statuses' generic texts, compiled into the simulated board (its
# library, ../Sources.cmake) and not into the tests' fake driver, which
# answers with the numbers alone.
set(ZORVAN_SIM_STATUS_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
set(ZORVAN_SIM_STATUS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/GenericText.cpp)
