#!/usr/bin/env bash
# Builds the benchmark drivers, then judges the rate tool of the given
# build tree against the simulated board's modelled link (RateBench.cpp).
#
#   bench/run-rate-bench.sh [build-dir] [repetitions]
#
# build-dir defaults to build-release (a Release build of the project:
# cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZORVAN_BUILD_TESTS=OFF).
# The benchmark's own build goes to build-dir/bench, and what it prints
# also to build-dir/bench/rate-bench.txt. Exit code 0 when every target
# holds, 1 when one is missed, 2 when something fails to run.
set -euo pipefail
repetitions="${2:-11}"
PROGRAM=ZorvanDmaRate
source "$(dirname "$0")/build-bench.sh"

{
  echo "Machine: $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
  echo "Kernel: $(uname -r)"
  echo
  "$bench_build/RateBench" "$program" "$repetitions"
} | tee "$bench_build/rate-bench.txt"
