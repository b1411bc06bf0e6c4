#!/usr/bin/env bash
# check-maker-library.sh - what the tests may know of the board maker's
# library that the program was linked with, without reaching a board:
# - it exports the 17 functions of the driver's interface;
# - the program loads with it and every one of its imports resolves
#   (LD_BIND_NOW=1), shown by a run without arguments: the usage text
#   alone and exit code 1, a run that makes no driver call.
# Loading runs the library's own initializers, which no test can prevent;
# no function of it is called.
#
#   check-maker-library.sh LIBRARY PROGRAM DEF_FILE USAGE_FILE
#
# DEF_FILE lists the 17 names (src/driver/ZORVAN.def); USAGE_FILE is the usage
# text byte for byte (tests/e2e/cases/usage.txt). READELF names readelf if
# it is not on PATH.
set -euo pipefail

library=$1
program=$2
def=$3
usage=$4
readelf=${READELF:-readelf}
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The names after EXPORTS, one a line.
mapfile -t names < <(sed -n '/^EXPORTS/,$p' "$def" | sed -n 's/^[[:space:]]*\(Zorvan[A-Za-z]*\).*/\1/p')
[ "${#names[@]}" -eq 17 ] || { echo "expected 17 names in $def, read ${#names[@]}" >&2; exit 2; }

# Defined functions of the dynamic symbol table: type FUNC, a section
# index rather than UND.
defined=$("$readelf" --dyn-syms -W "$library" | awk '$4 == "FUNC" && $7 != "UND" { sub(/@.*/, "", $8); print $8 }')
for name in "${names[@]}"; do
  grep -qx "$name" <<<"$defined" || fail "$library does not export $name"
done

work=$(mktemp -d -t zorvan-maker-library.XXXXXX)
trap 'rm -rf "$work"' EXIT
rc=0
(cd "$work" && env -u LD_LIBRARY_PATH -u LD_PRELOAD LD_BIND_NOW=1 "$program") \
  >"$work/out" 2>"$work/err" </dev/null || rc=$?
{ printf '[Zorvan example program]\n'; cat "$usage"; } >"$work/expected.err"
[ "$rc" -eq 1 ] && [ ! -s "$work/out" ] && cmp -s "$work/expected.err" "$work/err" ||
  fail "the program with $library under LD_BIND_NOW=1, no arguments: exit $rc," \
    "stdout $(wc -c <"$work/out") bytes, stderr: $(head -c 300 "$work/err")"

[ "$failures" -eq 0 ] &&
  echo "$library: the 17 functions exported; the program loads with every import bound and shows its usage"
exit "$((failures > 0))"
