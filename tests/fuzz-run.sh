#!/usr/bin/env bash
# fuzz-run.sh SECONDS FUZZER WORK SEEDS - one bounded run of a fuzz target:
# the seeds in the folder SEEDS, then new inputs for SECONDS seconds. New
# inputs go to WORK/corpus, findings to WORK/. CTest's fuzz runs
# (ClangFuzzRun.cmake) and run-reliability.sh both run this.
set -euo pipefail
seconds=$1 fuzzer=$2 work=$3 seeds=$4
mkdir -p "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" "$seeds"
