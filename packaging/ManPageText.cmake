# ManPageText.cmake - formats the manual page IN as plain text into OUT,
# for the Windows zip, where no man reader is at hand; with SECTIONS, the
# page's sections that SECTIONS holds are taken from there
# (ManPageSections.awk), so that the zip's page shows what runs there.
#
#   cmake -DNROFF=... -DCOL=... -DIN=... -DOUT=... [-DAWK=... -DSECTIONS=...] -P ManPageText.cmake
if(SECTIONS)
  execute_process(COMMAND ${AWK} -f ${CMAKE_CURRENT_LIST_DIR}/ManPageSections.awk ${SECTIONS} ${IN}
                  COMMAND ${NROFF} -man -Tascii
                  COMMAND ${COL} -bx
                  OUTPUT_FILE ${OUT}
                  COMMAND_ERROR_IS_FATAL ANY)
else()
  execute_process(COMMAND ${NROFF} -man -Tascii ${IN}
                  COMMAND ${COL} -bx
                  OUTPUT_FILE ${OUT}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
