# ClangFuzzRun.cmake - for a fuzz folder entered from the project's build:
# builds the folder again as a project of its own with clang++ (libFuzzer
# needs clang; the project may be built with g++) and registers its
# bounded run (fuzz-run.sh), the seeds in the folder's corpus/ then 30
# seconds of new inputs. New inputs go to a corpus folder in the build
# tree, findings beside it. The sanitizers' flags are cmake/Sanitizers.cmake's.
#
#   zorvan_clang_fuzz_run(TARGET TEST)
#     TARGET  the fuzz target that the folder's own project builds
#     TEST    the name of the bounded run in CTest (label fuzz)
include(ExternalProject)

function(zorvan_clang_fuzz_run target test)
  # The fuzz target carries its own sanitizers (address and undefined): a
  # sanitizer build of the project (ZORVAN_SANITIZER) has no use for a
  # second copy.
  if(ZORVAN_SANITIZER)
    return()
  endif()

  # libFuzzer comes with clang and its runtimes (Debian: clang,
  # libclang-rt-dev). Without them there is no fuzz run, and CMake says so.
  find_program(ZORVAN_FUZZ_CXX NAMES clang++)
  set(probe ${CMAKE_CURRENT_BINARY_DIR}/probe.cpp)
  file(WRITE ${probe} "#include <stddef.h>\n#include <stdint.h>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
  set(probe_result 1)
  if(ZORVAN_FUZZ_CXX)
    execute_process(COMMAND ${ZORVAN_FUZZ_CXX} ${ZORVAN_FUZZ_LINK_FLAGS} ${probe}
                            -o ${CMAKE_CURRENT_BINARY_DIR}/probe
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT probe_result EQUAL 0)
    message(WARNING "No clang++ with libFuzzer and its sanitizer runtimes: ${test} is not "
                    "built. Install clang and libclang-rt-dev.")
    return()
  endif()

  set(fuzz_build ${CMAKE_CURRENT_BINARY_DIR}/clang)
  ExternalProject_Add(${target}Build
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}
    BINARY_DIR ${fuzz_build}
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${ZORVAN_FUZZ_CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DZORVAN_WARNINGS_AS_ERRORS=${ZORVAN_WARNINGS_AS_ERRORS}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")

  add_test(NAME ${test}
           COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/fuzz-run.sh 30 ${fuzz_build}/${target}
                   ${CMAKE_CURRENT_BINARY_DIR}/work ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  set_tests_properties(${test} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()
