# The sanitizers' flags, written once: for the build that runs under a
# sanitizer (ZORVAN_SANITIZER, top-level CMakeLists.txt) and for the fuzz
# targets (tests/fuzz, tests/simfuzz and the probe of
# tests/ClangFuzzRun.cmake).
#   ZORVAN_ASAN_FLAGS          address and undefined behaviour, the first
#                              finding ends the run
#   ZORVAN_TSAN_FLAGS          threads
#   ZORVAN_FUZZ_COMPILE_FLAGS  a fuzz build's every source: libFuzzer's
#                              coverage under ZORVAN_ASAN_FLAGS
#   ZORVAN_FUZZ_LINK_FLAGS     a fuzz target's link: libFuzzer's main too
set(ZORVAN_ASAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
set(ZORVAN_TSAN_FLAGS -fsanitize=thread)
set(ZORVAN_FUZZ_COMPILE_FLAGS -fsanitize=fuzzer-no-link ${ZORVAN_ASAN_FLAGS} -fno-omit-frame-pointer)
set(ZORVAN_FUZZ_LINK_FLAGS -fsanitize=fuzzer ${ZORVAN_ASAN_FLAGS})
