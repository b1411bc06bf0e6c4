# ManPageText.cmake - formats the manual page IN as plain text into OUT
# (cmake -DNROFF=... -DCOL=... -DIN=... -DOUT=... -P ManPageText.cmake),
# for the Windows zip, where no man reader is at hand.
execute_process(COMMAND ${NROFF} -man -Tascii ${IN}
                COMMAND ${COL} -bx
                OUTPUT_FILE ${OUT}
                COMMAND_ERROR_IS_FATAL ANY)
