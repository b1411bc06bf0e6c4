#!/usr/bin/env bash
# configure-refusal.sh SOURCE_DIR CMAKE - the default preset refuses a
# maker's library and keeps nothing of it: in a fresh folder configured
# as the default preset configures build/, the refusal says why and names
# the maker preset, the cache holds no ZORVAN_DRIVER_LIBRARY afterwards,
# and the next configure with the preset alone builds against the
# simulated board. Exits non-zero, saying why, when one of these fails.
set -uo pipefail
src=$1 cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail()
{
    echo "FAIL: $*"
    exit 1
}
cd "$src" || fail "no source folder $src"

if "$cmake" --preset default -B "$work/build" -DZORVAN_BUILD_TESTS=OFF \
    -DZORVAN_DRIVER_LIBRARY=/nowhere/libZORVAN.so >"$work/first.log" 2>&1; then
    fail "the default preset took ZORVAN_DRIVER_LIBRARY: $(cat "$work/first.log")"
fi
grep -q 'takes no ZORVAN_DRIVER_LIBRARY (given: /nowhere/libZORVAN.so)' "$work/first.log" &&
    grep -q 'cmake --preset maker -DZORVAN_DRIVER_LIBRARY=' "$work/first.log" ||
    fail "the refusal does not say why or name the maker preset: $(cat "$work/first.log")"
if grep -q '^ZORVAN_DRIVER_LIBRARY' "$work/build/CMakeCache.txt"; then
    fail "the refused value is kept: $(grep '^ZORVAN_DRIVER_LIBRARY' "$work/build/CMakeCache.txt")"
fi

"$cmake" --preset default -B "$work/build" >"$work/second.log" 2>&1 ||
    fail "the next configure with the default preset fails: $(cat "$work/second.log")"
grep -q 'ZorvanExampleC links the simulated board' "$work/second.log" ||
    fail "the next configure does not link the simulated board: $(cat "$work/second.log")"
echo "refused with its reason and the maker preset; nothing kept; the next configure links the simulated board"
