#!/bin/sh
# memcheck.sh VALGRIND PROGRAM ARGS... - runs the program once under
# memcheck and passes only when valgrind found nothing and the run ended
# with the closing line with status 0 and the exit code MEMCHECK_EXIT (0
# when unset).
valgrind=$1
shift
out=$(mktemp) || exit 2
trap 'rm -f "$out"' EXIT
"$valgrind" --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --show-leak-kinds=definite,indirect --track-origins=yes -q "$@" >"$out"
rc=$?
cat "$out"
if [ "$rc" -ne "${MEMCHECK_EXIT:-0}" ]; then
  echo "memcheck: exit code $rc, expected ${MEMCHECK_EXIT:-0} (99: valgrind found errors or leaks)" >&2
  exit 1
fi
if ! grep -q 'FPGA Done (Status=0)' "$out"; then
  echo "memcheck: no closing line with status 0" >&2
  exit 1
fi
