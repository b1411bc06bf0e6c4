#!/usr/bin/env bash
# run-maker-standin.sh - the project built the way a user with the maker's
# library builds it, with the stand-in for that library in its place, and
# the proof that no test calls the library the program was linked with.
#
# The stand-in is built first, as a project of its own and in a recording
# build that appends every call it receives to a file, in each shape a
# maker's file comes in:
# - without a SONAME, into build-maker-standin/maker-driver/: the
#   `maker-standin` workflow configures the project with the maker preset
#   and ZORVAN_DRIVER_LIBRARY naming it, builds it and runs the whole test
#   preset;
# - with the SONAME libZORVAN.so.2, into build-maker-standin/soname2/: the
#   project configured without a preset (cmake -S . -B ...), built and
#   tested the same way;
# - the tests' second library (tests/awkward_driver/), whose habits are
#   other than the stand-in's, without a SONAME and recording every call
#   it receives, into build-maker-standin/awkward/: the project configured
#   with the maker preset as a user does, into build-maker-standin/awkward/build.
# Each time the program must need the library by name alone, every test
# must pass, and the stand-in's record must hold no call.
#
#   tests/maker_driver/run-maker-standin.sh
#
# ZORVAN_JOBS sets the parallel jobs of the builds and the tests (8).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
jobs=${ZORVAN_JOBS:-8}

# Builds the recording stand-in with SONAME $2 (none: without) into $1.
build_standin() {
  local dir=$1 soname=$2
  cmake -S tests/maker_driver -B "$dir" -DMAKER_SONAME="$soname" -DMAKER_RECORD_FILE="$root/$dir/calls.txt"
  cmake --build "$dir" -j "$jobs"
  rm -f "$dir/calls.txt"
}

# The stand-in's record after a test run: there must be none.
expect_no_call() {
  local record=$1
  if [ -e "$record" ]; then
    echo "FAIL: the tests called the library the program was linked with ($record):" >&2
    sort "$record" | uniq -c >&2
    exit 1
  fi
  echo "no call reached the linked library: $record was never written"
}

echo "== The stand-in without a SONAME, through the maker-standin preset"
build_standin build-maker-standin/maker-driver none
cmake --preset maker-standin
cmake --build --preset maker-standin -j "$jobs"
ctest --preset maker-standin -j "$jobs"
expect_no_call build-maker-standin/maker-driver/calls.txt

echo "== The stand-in with the SONAME libZORVAN.so.2, configured without a preset"
build_standin build-maker-standin/soname2/maker-driver libZORVAN.so.2
cmake -S . -B build-maker-standin/soname2/build \
  -DZORVAN_DRIVER_LIBRARY="$root/build-maker-standin/soname2/maker-driver/libZORVAN.so"
cmake --build build-maker-standin/soname2/build -j "$jobs"
ctest --test-dir build-maker-standin/soname2/build -LE fuzz --output-on-failure -j "$jobs"
expect_no_call build-maker-standin/soname2/maker-driver/calls.txt

echo "== The awkward library without a SONAME, recording, through the maker preset"
awkward=build-maker-standin/awkward
cmake -S tests/awkward_driver -B "$awkward/driver" -DAWKWARD_SONAME=OFF \
  -DAWKWARD_RECORD_FILE="$root/$awkward/driver/calls.txt"
cmake --build "$awkward/driver" -j "$jobs"
rm -f "$awkward/driver/calls.txt"
cmake --preset maker -B "$awkward/build" -DZORVAN_DRIVER_LIBRARY="$root/$awkward/driver/libZORVAN.so"
cmake --build "$awkward/build" -j "$jobs"
ctest --test-dir "$awkward/build" -LE fuzz --output-on-failure -j "$jobs"
expect_no_call "$awkward/driver/calls.txt"
