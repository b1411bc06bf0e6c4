# Checks the run path of PROGRAM (read with READELF).
#   Built program: a RUNPATH whose every entry is relative to the program
#   ($ORIGIN...), or, when the maker's library is linked, is DRIVER_DIR, the
#   folder that holds it, so that no simulated board left in the build tree
#   can mask it. An empty entry would make the loader search the current
#   directory for the driver library.
#   INSTALLED=ON: neither RUNPATH nor RPATH, so that the installed program
#   finds ZORVAN only where the system finds the maker's library.
# No RPATH in either case: LD_LIBRARY_PATH could not override it.
# NEEDED, when given, is the one name the program must need its ZORVAN
# library by (the library's SONAME, or libZORVAN.so for one without): a
# path there would tie the program to a file of the build machine, which
# neither the system's search nor LD_LIBRARY_PATH could change.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE sDynamic RESULT_VARIABLE nResult)
if(NOT nResult EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
if(NEEDED)
  string(REGEX MATCHALL "Shared library: \\[[^]\n]*ZORVAN[^]\n]*\\]" lNeeded "${sDynamic}")
  if(NOT lNeeded STREQUAL "Shared library: [${NEEDED}]")
    message(FATAL_ERROR "${PROGRAM} needs its driver as ${lNeeded}, not as [${NEEDED}] alone")
  endif()
endif()
if(sDynamic MATCHES "\\(RPATH\\)")
  message(FATAL_ERROR "${PROGRAM} has an RPATH, which LD_LIBRARY_PATH cannot override")
endif()
if(INSTALLED)
  if(sDynamic MATCHES "Library runpath: \\[([^]\n]*)\\]")
    message(FATAL_ERROR "The installed ${PROGRAM} has the RUNPATH [${CMAKE_MATCH_1}]")
  endif()
  return()
endif()
if(NOT sDynamic MATCHES "Library runpath: \\[([^]\n]*)\\]")
  message(FATAL_ERROR "${PROGRAM} has no RUNPATH")
endif()
set(sRunpath "${CMAKE_MATCH_1}")
string(REPLACE ":" ";" lEntries "${sRunpath}")
# A leading, trailing or doubled colon is an empty entry.
if(sRunpath MATCHES "(^:|:$|::)" OR sRunpath STREQUAL "")
  message(FATAL_ERROR "RUNPATH [${sRunpath}] has an empty entry")
endif()
foreach(sEntry ${lEntries})
  if(DRIVER_DIR AND NOT sEntry STREQUAL DRIVER_DIR)
    message(FATAL_ERROR "RUNPATH entry ${sEntry} is not the maker's library folder ${DRIVER_DIR}")
  elseif(NOT DRIVER_DIR AND NOT sEntry MATCHES "^\\$ORIGIN")
    message(FATAL_ERROR "RUNPATH entry ${sEntry} is not relative to the program")
  endif()
endforeach()
