#!/usr/bin/env bash
# run-maker-standin.sh - the project built the way a user with the maker's
# library builds it: the stand-in for that library is built first, as a
# project of its own (build-maker-standin/maker-driver/), then the
# `maker-standin` workflow configures the project with
# ZORVAN_DRIVER_LIBRARY naming it, builds it and runs every test that needs
# no simulated board, the program's end-to-end cases through the library
# it was linked with among them.
#
#   tests/maker_driver/run-maker-standin.sh
#
# ZORVAN_JOBS sets the parallel jobs of the two builds and the tests (8).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${ZORVAN_JOBS:-8}

cmake -S tests/maker_driver -B build-maker-standin/maker-driver
cmake --build build-maker-standin/maker-driver -j "$jobs"
cmake --preset maker-standin
cmake --build --preset maker-standin -j "$jobs"
ctest --preset maker-standin -j "$jobs"
