#!/usr/bin/env bash
# check-compared.sh - ZorvanExampleC-compared in the build tree, with the
# stand-in for the maker's library as the board (LD_LIBRARY_PATH): both
# runs happen, the simulated board stands at the slot as the board's
# model, and the comparison says whether the calls part and where.
# In a build against the maker's library, which has no simulated board,
# it refuses before the board is touched.
#
#   check-compared.sh BIN_DIR STANDIN_DIR SAMPLE HAS_SIMULATED_BOARD
set -euo pipefail
bin=$1 standin=$2 sample=$3 has_simulated=$4
work=$(mktemp -d -t zorvan-compared.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# No run reaches a library the project did not build: the loader is asked
# first where the program would take its ZORVAN library from.
library=$(LD_LIBRARY_PATH="$standin" LD_TRACE_LOADED_OBJECTS=1 "$bin/ZorvanExampleC" </dev/null 2>/dev/null |
  sed -n 's/^[[:space:]]*libZORVAN[^ ]* => \(.*\) (0x[0-9a-f]*)$/\1/p' | head -n 1)
if [ "$(dirname "$library")" != "$standin" ]; then
  echo "FAIL: with LD_LIBRARY_PATH=$standin the program would load ${library:-nothing}" >&2
  exit 1
fi

# compared NAME ARGS...: runs the launcher in $work/NAME; output in
# $work/NAME/out, exit code in $rc.
compared() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  rc=0
  (cd "$work/$name" && LD_LIBRARY_PATH="$standin" "$bin/ZorvanExampleC-compared" "$@") \
    >"$work/$name/out" 2>&1 </dev/null || rc=$?
}
has() {
  grep -qF -- "$2" "$work/$1/out" || fail "$1: no line \"$2\" in: $(cat "$work/$1/out")"
}

if [ "$has_simulated" != ON ]; then
  compared refused 7 SUM
  [ "$rc" -eq 2 ] || fail "without a simulated board: exit $rc"
  has refused "name one with ZORVAN_SIMULATED_LIBRARY"
  [ ! -e "$work/refused/ZORVAN-compare-board.txt" ] || fail "without a simulated board the board ran"
  mkdir -p "$work/named"
  rc=0
  (cd "$work/named" && LD_LIBRARY_PATH="$standin" ZORVAN_SIMULATED_LIBRARY="$standin/libZORVAN.so" \
    "$bin/ZorvanExampleC-compared" 7 SUM) >"$work/named/out" 2>&1 </dev/null || rc=$?
  [ "$rc" -eq 2 ] || fail "the maker's library named as the simulated board: exit $rc"
  has named "is not the simulated board's libZORVAN.so"
  [ "$failures" -eq 0 ] && echo "without a simulated board the launcher refuses and runs nothing"
  exit "$((failures > 0))"
fi

# The stand-in completes a load at its first query, the simulated board
# after 3 seconds: the two part at the second progress query.
compared load 7 LOAD_VOLATILE "$sample"
[ "$rc" -eq 1 ] || fail "LOAD_VOLATILE: exit $rc, $(cat "$work/load/out")"
has load "== ZorvanExampleC 7 LOAD_VOLATILE $sample on the board, through the tracing library"
has load "# ZORVAN tracing library: calls go to \"$standin/libZORVAN.so\""
has load "(the run asked no board type: compared on a QT720; --model chooses another)"
has load "== the same on a simulated QT720 at slot 7"
has load "FPGA Loading in progress, 100 Percent Complete"
has load "The two part at call 4:"
has load "     4  board:      (no more calls)"
has load "     3  board:      ZorvanLoadStatus(nHandle=H) -> *pnPercent=100, nStatus=0"
has load "        simulated:  ZorvanLoadStatus(nHandle=H) -> *pnPercent=0, nStatus=0"
grep -q '^ZorvanLoadStatus(nHandle=-2) -> \*pnPercent=100, nStatus=0 \[at ' \
  "$work/load/ZORVAN-compare-board.txt" || fail "LOAD_VOLATILE: the board's trace is not kept"
[ "$(grep -c '^ZorvanLoadStatus(nHandle=1) ' "$work/load/ZORVAN-compare-simulated.txt")" -eq 5 ] ||
  fail "LOAD_VOLATILE: the simulated trace: $(cat "$work/load/ZORVAN-compare-simulated.txt")"

# The stand-in answers type 3 at every slot: slot 1 holds a QT410 in the
# default chassis, but the simulated run puts a QT720 there.
compared dma 1 DMA_READ 4096
[ "$rc" -eq 0 ] || fail "DMA_READ at slot 1: exit $rc, $(cat "$work/dma/out")"
has dma "== the same on a simulated QT720 at slot 1"
has dma "The same 12 calls in the same order."
[ "$(grep -c '^FPGA Done (Status=0)' "$work/dma/out")" -eq 2 ] || fail "DMA_READ: $(cat "$work/dma/out")"

# A chosen model: the simulated QT410 refuses DMA where the stand-in runs it.
compared model --model QT410 7 DMA_WRITE 64
[ "$rc" -eq 1 ] || fail "--model QT410: exit $rc"
has model "== the same on a simulated QT410 at slot 7"
has model "== exit code 3"
has model "The two part at call 3:"

# A preloaded library would take the traced run's calls: the tracing
# launcher refuses the run (125) and nothing is compared or run again.
mkdir -p "$work/preloaded"
rc=0
(cd "$work/preloaded" && LD_LIBRARY_PATH="$standin" LD_PRELOAD="$standin/libZORVAN.so" \
  "$bin/ZorvanExampleC-compared" 7 SUM) >"$work/preloaded/out" 2>&1 </dev/null || rc=$?
[ "$rc" -eq 2 ] || fail "with LD_PRELOAD: exit $rc"
has preloaded "ZorvanExampleC-traced did not make the board's run (its exit code 125): nothing to compare"
! grep -q "on a simulated" "$work/preloaded/out" || fail "with LD_PRELOAD the simulated run was made"

compared usage 7
[ "$rc" -eq 2 ] || fail "one argument: exit $rc"
has usage "Usage: ZorvanExampleC-compared [--model MODEL] SLOT OPERATION [PARAMETER]"
compared badmodel --model QT999 7 SUM
[ "$rc" -eq 2 ] && [ ! -e "$work/badmodel/ZORVAN-compare-board.txt" ] || fail "--model QT999: exit $rc"

[ "$failures" -eq 0 ] && echo "ZorvanExampleC-compared: a load that parts, DMA runs alike, a chosen model, refusals"
exit "$((failures > 0))"
