# Fails unless every RUNPATH entry of PROGRAM is relative to the program
# itself. An empty entry would make the loader search the current
# directory for the driver library.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE sDynamic RESULT_VARIABLE nResult)
if(NOT nResult EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
if(sDynamic MATCHES "\\(RPATH\\)")
  message(FATAL_ERROR "${PROGRAM} has an RPATH, which LD_LIBRARY_PATH cannot override")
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
  if(NOT sEntry MATCHES "^\\$ORIGIN")
    message(FATAL_ERROR "RUNPATH entry ${sEntry} is not relative to the program")
  endif()
endforeach()
