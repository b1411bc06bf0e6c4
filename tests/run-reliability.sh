#!/usr/bin/env bash
# run-reliability.sh - the checks that take longer than the normal suite:
# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# the interrupt tests under ThreadSanitizer, the eleven operations under
# valgrind's memcheck, and a longer fuzz run of the command line.
#
# Needs clang, libclang-rt-14-dev and valgrind besides the normal build's
# packages. ZORVAN_FUZZ_SECONDS sets the fuzz run's length (default 300).
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${ZORVAN_FUZZ_SECONDS:-300}

echo "== ASan and UBSan: every test"
cmake --workflow --preset asan

echo "== TSan: the interrupt tests"
cmake --workflow --preset tsan

echo "== memcheck: the eleven operations"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
cmake --preset default
cmake --build --preset default
ctest --test-dir build -L memcheck --output-on-failure --no-tests=error -j 8

echo "== fuzz: ${fuzz_seconds} seconds"
fuzzer=build/tests/fuzz/clang/ZorvanFuzzFrontEnd
[ -x "$fuzzer" ] || { echo "no fuzz target: install clang and libclang-rt-14-dev" >&2; exit 1; }
mkdir -p build/tests/fuzz/work/corpus
"$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix=build/tests/fuzz/work/ build/tests/fuzz/work/corpus tests/fuzz/corpus
echo "reliability: all checks passed"
