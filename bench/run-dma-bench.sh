#!/usr/bin/env bash
# Builds the floor programs and the benchmark driver, then times the DMA
# tests of the program in the given build tree against them.
#
#   bench/run-dma-bench.sh [build-dir] [runs at 1 GiB]
#
# build-dir defaults to build-release (a Release build of the project:
# cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZORVAN_BUILD_TESTS=OFF).
# The benchmark's own build goes to build-dir/bench, and what it prints
# also to build-dir/bench/dma-bench.txt. Exit code 0 when every target
# holds, 1 when one is missed, 2 when something fails to run.
set -euo pipefail
runs="${2:-8}"
PROGRAM=ZorvanExampleC
source "$(dirname "$0")/build-bench.sh"

# What the benchmark prints is also kept; its exit code is the script's
# (pipefail).
{
  echo "Machine: $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB memory," \
    "transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown)," \
    "defrag: $(cat /sys/kernel/mm/transparent_hugepage/defrag 2>/dev/null || echo unknown)"
  echo "Kernel: $(uname -r); compiler of the floors: $(c++ --version | head -n 1)"
  echo
  "$bench_build/DmaBench" "$program" "$bench_build/DmaFloorPlain" "$bench_build/DmaFloorTuned" "$runs"
} | tee "$bench_build/dma-bench.txt"
