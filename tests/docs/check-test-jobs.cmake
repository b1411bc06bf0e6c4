# check-test-jobs.cmake - CI runs the tests one job per core: no test
# preset of CMakePresets.json fixes its jobs (CTest would take that number
# over CTEST_PARALLEL_LEVEL, also in the README's workflow), and .ci/run
# sets CTEST_PARALLEL_LEVEL to the core count before the README's commands.
#
#   cmake -DSOURCE_DIR=DIR -P check-test-jobs.cmake
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" testPresets)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON name GET "${presets}" testPresets ${index} name)
  string(JSON jobs ERROR_VARIABLE no_jobs GET "${presets}" testPresets ${index} execution jobs)
  if(NOT no_jobs)
    message(FATAL_ERROR "the test preset ${name} fixes its jobs at ${jobs}: CTest takes that "
                        "over CTEST_PARALLEL_LEVEL, so CI would not run one test per core")
  endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/.ci/run lines)
set(exported OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^export CTEST_PARALLEL_LEVEL=.*\\$\\(nproc\\)")
    set(exported ON)
  elseif(line MATCHES "^echo \"== The README.s two commands\"$")
    if(NOT exported)
      message(FATAL_ERROR ".ci/run runs the README's commands without exporting "
                          "CTEST_PARALLEL_LEVEL=$(nproc) first")
    endif()
    message(STATUS "no test preset fixes its jobs; CI sets CTEST_PARALLEL_LEVEL to the cores")
    return()
  endif()
endforeach()
message(FATAL_ERROR ".ci/run has no section \"== The README's two commands\"")
