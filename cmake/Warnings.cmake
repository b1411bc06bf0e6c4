# Warnings.cmake - the warnings that the project's code is built with, the
# one place for them: the project, its fuzz builds, the benchmark and the
# tests' plain-C libraries include it.
#   ZORVAN_WARNING_FLAGS  for GCC and Clang (MinGW's GCC among them):
#                         -Wall -Wextra, and -Werror when warnings are
#                         errors
# Warnings are errors with ZORVAN_WARNINGS_AS_ERRORS=ON, given to CMake or
# set in the environment, where CI sets it (.ci/run): the builds that the
# project makes of itself (the fuzz builds, the Windows builds under Wine,
# the stand-in for the maker's library) take it from there too.
if(NOT DEFINED ZORVAN_WARNINGS_AS_ERRORS AND DEFINED ENV{ZORVAN_WARNINGS_AS_ERRORS})
  set(ZORVAN_WARNINGS_AS_ERRORS $ENV{ZORVAN_WARNINGS_AS_ERRORS})
endif()
option(ZORVAN_WARNINGS_AS_ERRORS "Treat the compilers' warnings as errors" OFF)
set(ZORVAN_WARNING_FLAGS -Wall -Wextra)
# Clang's -Wall also asks for braces around the base class's part of an
# aggregate, such as the name of a case table's row (tests/common's
# NamedRow), which GCC's does not: the rows stay as they are written.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR CMAKE_C_COMPILER_ID MATCHES "Clang")
  list(APPEND ZORVAN_WARNING_FLAGS -Wno-missing-braces)
endif()
if(ZORVAN_WARNINGS_AS_ERRORS)
  list(APPEND ZORVAN_WARNING_FLAGS -Werror)
endif()
