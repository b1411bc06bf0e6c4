# The functions of the test folders' programs.

# zorvan_discover_tests(TARGET "LABEL;LABEL..." [gtest_discover_tests'
# arguments]): the program's tests, each carrying all the labels, by which
# the presets and the ThreadSanitizer run choose them. A list does not pass
# through gtest_discover_tests' PROPERTIES, so the labels are set once the
# tests are known.
function(zorvan_discover_tests target labels)
  gtest_discover_tests(${target} ${ARGN} TEST_LIST ${target}_TESTS)
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}Labels.cmake)
  file(WRITE ${labels_file}
       "set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# zorvan_case_program(TARGET LABEL... [SOURCES source...]): a program of
# the end-to-end cases (tests/e2e/CasesTest.cpp) that runs the cases of
# exactly these labels. The cases are read when the tests are listed,
# which happens after each link: a changed or added case file relinks the
# programs that list them.
function(zorvan_case_program name)
  cmake_parse_arguments(arg "" "" "SOURCES" ${ARGN})
  file(GLOB case_files CONFIGURE_DEPENDS ${ZORVAN_CASES_DIR}/*.test ${ZORVAN_CASES_DIR}/*.txt)
  add_executable(${name} ${ZORVAN_CASES_MAIN} ${arg_SOURCES})
  list(JOIN arg_UNPARSED_ARGUMENTS "," labels)
  target_compile_definitions(${name} PRIVATE ZORVAN_CASES_LABELS="${labels}")
  target_link_libraries(${name} PRIVATE ZorvanTestHarness GTest::gtest_main)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${case_files})
endfunction()
