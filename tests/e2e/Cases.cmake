# Where the end-to-end cases are, for every test folder that runs or reads
# them (tests/CMakeLists.txt includes this before the folders):
#   ZORVAN_CASES_DIR       the case files
#   ZORVAN_CASES_MAIN      the cases' test program, of which
#                          zorvan_case_program builds one per label set
#   ZORVAN_CALL_SEQUENCES  the named call sequences
#   ZORVAN_USAGE_TEXT      the usage text, as the program prints it
set(ZORVAN_CASES_DIR ${CMAKE_CURRENT_LIST_DIR}/cases)
set(ZORVAN_CASES_MAIN ${CMAKE_CURRENT_LIST_DIR}/CasesTest.cpp)
set(ZORVAN_CALL_SEQUENCES ${ZORVAN_CASES_DIR}/call-sequences.txt)
set(ZORVAN_USAGE_TEXT ${ZORVAN_CASES_DIR}/usage.txt)
