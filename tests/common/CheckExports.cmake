# Fails unless the dynamic symbol table of LIBRARY defines exactly the 17
# driver functions, and the names that EXTRA lists (a list, none by
# default).
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE sSymbols
                RESULT_VARIABLE nResult)
if(NOT nResult EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" lSymbols "${sSymbols}")
set(lNames)
foreach(sLine ${lSymbols})
  string(STRIP "${sLine}" sName)
  list(APPEND lNames ${sName})
endforeach()
list(SORT lNames)
set(lExpected ZorvanDiscardEvents ZorvanDmaTransfer ZorvanGetBoardSummary ZorvanGetBoardType
    ZorvanGetErrorString ZorvanInitialize ZorvanLoad ZorvanLoadStatus ZorvanRead ZorvanReadMemory
    ZorvanReadRegister ZorvanSetEvent ZorvanSetExpansionBoardBypass ZorvanWaitOnEvent ZorvanWrite
    ZorvanWriteMemory ZorvanWriteRegister ${EXTRA})
list(SORT lExpected)
if(NOT "${lNames}" STREQUAL "${lExpected}")
  message(FATAL_ERROR "Exported symbols differ:\n  got ${lNames}\n  expected ${lExpected}")
endif()
