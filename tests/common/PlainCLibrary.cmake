# zorvan_plain_c_library(target source output_dir): a ZORVAN library in
# plain C99 the way a board's library comes, for the tests' libraries that
# stand beside the simulated board: libZORVAN.so, or ZORVAN.dll with
# undecorated export names, in output_dir, exporting only what its source
# marks, built with the C compiler's warnings. A library of threads links
# the system's thread library on POSIX.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Warnings.cmake)
function(zorvan_plain_c_library target source output_dir)
  add_library(${target} SHARED ${source})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ZORVAN
    C_STANDARD 99
    C_STANDARD_REQUIRED ON
    C_EXTENSIONS OFF
    C_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${output_dir}
    RUNTIME_OUTPUT_DIRECTORY ${output_dir})
  if(CMAKE_C_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE ${ZORVAN_WARNING_FLAGS} -Wpedantic)
  endif()
  if(WIN32)
    # ZORVAN.dll with undecorated export names, as makers ship it.
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    if(MINGW)
      target_link_options(${target} PRIVATE LINKER:--kill-at -static)
    endif()
  else()
    find_package(Threads REQUIRED)
    target_link_libraries(${target} PRIVATE Threads::Threads)
  endif()
endfunction()
