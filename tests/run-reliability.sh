#!/usr/bin/env bash
# run-reliability.sh - the checks that take longer than the normal suite:
# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the interrupt tests under ThreadSanitizer, and fuzz runs of the command
# line and of the simulated board's 17 functions. (Memcheck is part of the
# normal suite.)
#
# Needs clang and libclang-rt-dev besides the normal build's packages.
# ZORVAN_FUZZ_SECONDS sets each fuzz run's length (default 300);
# CTEST_PARALLEL_LEVEL the tests run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

fuzz_seconds=${ZORVAN_FUZZ_SECONDS:-300}

echo "== ASan and UBSan: every test"
cmake --workflow --preset asan

echo "== TSan: the interrupt tests"
cmake --workflow --preset tsan

echo "== the fuzz targets, built by the default build"
cmake --preset default
cmake --build --preset default

# run_fuzz FOLDER TARGET: the seeds of tests/FOLDER/corpus, then new inputs
# for fuzz_seconds; new inputs and findings go to build/tests/FOLDER/work.
run_fuzz() {
  local fuzzer=build/tests/$1/clang/$2
  [ -x "$fuzzer" ] || { echo "no fuzz target $2: install clang and libclang-rt-dev" >&2; exit 1; }
  bash tests/fuzz-run.sh "$fuzz_seconds" "$fuzzer" "build/tests/$1/work" "tests/$1/corpus"
}

echo "== fuzz: the command line, ${fuzz_seconds} seconds"
run_fuzz fuzz ZorvanFuzzFrontEnd

echo "== fuzz: the simulated board's 17 functions, ${fuzz_seconds} seconds"
run_fuzz simfuzz ZorvanFuzzLibrary
echo "reliability: all checks passed"
