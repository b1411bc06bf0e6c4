#!/usr/bin/env bash
# check-linux-tree.sh - installs a build (cmake --install) or packs and
# unpacks its .tar.gz (cpack), into a folder whose name holds spaces, and
# checks the tree as a user gets it:
# - the program has no RUNPATH, and no libZORVAN.so is installed but the
#   simulated board's in lib/ZorvanExampleC/simulated/;
# - without a ZORVAN library the program fails as the loader does, also
#   for --version; with the stand-in for the maker's library in
#   LD_LIBRARY_PATH it uses that, and --version names it;
# - ZorvanExampleC-simulated runs it against the simulated board from any
#   working directory, through a relative path or a symbolic link, ahead of
#   LD_LIBRARY_PATH, with its arguments and exit code unchanged;
# - ZorvanSimChassis beside it reads the chassis;
# - ZorvanDmaRate has no RUNPATH either, and ZorvanDmaRate-simulated runs
#   its sweep against the simulated board;
# - ZorvanExampleC-traced traces the library the program would use,
#   found as the system's loader finds it (here the stand-in); the tracing
#   library exports the 17 functions and its mark;
# - the simulated board's sample files are installed only with it, in its
#   own folder share/ZorvanExampleC/simulated/samples/: a tree for the
#   maker's library holds none, under any name;
# - every example of the installed manual pages runs as written, in the
#   simulated board's samples folder (a tree without it: in a folder of
#   its own) with the tree's bin/ on PATH: those of the program against
#   the stand-in, the others through the launcher;
# - the README and docs/ are in share/doc/ZorvanExampleC/, every relative
#   link of theirs leads somewhere there, and no page for the people who
#   change the code came with them.
# A build that links the maker's library installs neither the simulated
# board nor its launcher; the tracing library and its launcher come with
# every build. No run here reaches a ZORVAN library that the project did
# not build: the loader is asked first where the program would take it
# from.
#
#   check-linux-tree.sh install|archive BUILD_DIR STANDIN_DIR
#
# STANDIN_DIR holds the stand-in's libZORVAN.so (tests/maker_driver/).
# CMAKE, CPACK, READELF, NM and PERL name the tools if they are not on PATH.
set -euo pipefail

mode=$1
build=$(cd "$2" && pwd)
standin=$(cd "$3" && pwd)
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}
here=$(cd "$(dirname "$0")" && pwd)
# The runs compare their outputs: none of them keeps chassis state.
export ZORVAN_SIM_STATE=none

work=$(mktemp -d -t zorvan-tree.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/elsewhere"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

case $mode in
install)
  tree="$work/install prefix"
  "$cmake" --install "$build" --prefix "$tree" >/dev/null
  ;;
archive)
  (cd "$build" && "$cpack" -G TGZ -B "$work/package" >/dev/null)
  archives=("$work"/package/*.tar.gz)
  [ "${#archives[@]}" -eq 1 ] || { echo "expected one .tar.gz, found ${#archives[@]}" >&2; exit 1; }
  mkdir "$work/unpacked here"
  tar -xzf "${archives[0]}" -C "$work/unpacked here"
  tops=("$work/unpacked here"/*)
  [ "${#tops[@]}" -eq 1 ] || { echo "the archive holds ${#tops[@]} top folders" >&2; exit 1; }
  tree=${tops[0]}
  ;;
*)
  echo "usage: $0 install|archive BUILD_DIR STANDIN_DIR" >&2
  exit 2
  ;;
esac
program="$tree/bin/ZorvanExampleC"
launcher="$tree/bin/ZorvanExampleC-simulated"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }

# Runs a command from a folder outside the tree; its standard output and
# error go to $work/NAME.out and $work/NAME.err, its exit code to $rc.
run() {
  local name=$1
  shift
  rc=0
  (cd "$work/elsewhere" && "$@") >"$work/$name.out" 2>"$work/$name.err" || rc=$?
}

# The file the loader would take the program's ZORVAN library from, with
# the variables given ("not found": none). It is only asked
# (LD_TRACE_LOADED_OBJECTS): no code of the program or a library runs.
zorvan_library_of() {
  env "$@" LD_TRACE_LOADED_OBJECTS=1 "$program" </dev/null 2>/dev/null |
    sed -n 's/^[[:space:]]*[^ ]*ZORVAN[^ ]* => \(.*\) (0x[0-9a-f]*)$/\1/p; s/^[[:space:]]*[^ ]*ZORVAN[^ ]* => not found$/not found/p' |
    head -n 1
}
# Succeeds when LD_LIBRARY_PATH=$standin gives the program the stand-in.
takes_standin() {
  local library
  library=$(zorvan_library_of LD_LIBRARY_PATH="$standin")
  [ "$library" != "not found" ] && [ -n "$library" ] && [ "$(cd "$(dirname "$library")" && pwd -P)" = "$(cd "$standin" && pwd -P)" ]
}

rate="$tree/bin/ZorvanDmaRate"
[ -x "$rate" ] || fail "no ZorvanDmaRate beside the program"
for installed in "$program" "$rate"; do
  "$cmake" -DREADELF="${READELF:-readelf}" -DPROGRAM="$installed" -DINSTALLED=ON \
    -P "$here/../e2e/CheckRunpath.cmake" || fail "the installed $(basename "$installed") has a run path"
done

docdir="$tree/share/doc/ZorvanExampleC"
if [ ! -f "$docdir/README.md" ] || [ ! -f "$docdir/docs/man/ZorvanExampleC.1" ]; then
  fail "no README.md and docs/ in share/doc/ZorvanExampleC/"
else
  "${PERL:-perl}" "$here/../docs/check-links.pl" "$docdir" >"$work/links.out" ||
    fail "the installed pages' links: $(cat "$work/links.out")"
  stray=$(cd "$docdir" && find . -name '*.md' ! -path './docs/*' ! -path ./README.md)
  [ -z "$stray" ] || fail "pages for the people who change the code installed: $stray"
fi

# The tracing library is installed in every configuration, in a folder of
# its own: ZorvanExampleC-traced puts it in front of the library the
# program would use, here the stand-in, whose calls it traces.
traced=$(find "$tree" -path '*/ZorvanExampleC/traced/libZORVAN.so')
[ -n "$traced" ] && [ -x "$tree/bin/ZorvanExampleC-traced" ] ||
  fail "no tracing library in lib/ZorvanExampleC/traced/ or no bin/ZorvanExampleC-traced"
run traced env LD_LIBRARY_PATH="$standin" ZORVAN_TRACE_FILE="$work/traced.txt" \
  "$tree/bin/ZorvanExampleC-traced" 7 SUM
printf "Board Summary: Stand-in maker's driver, board type 3, handle -2.\nFPGA Done (Status=0)\r\n" \
  >"$work/traced.expected"
[ "$rc" -eq 0 ] && cmp -s "$work/traced.expected" "$work/traced.out" &&
  grep -qF "calls go to \"$(readlink -f "$standin/libZORVAN.so")\"" "$work/traced.txt" &&
  grep -q '^ZorvanInitialize(nSlot=7) -> \*pnHandle=-2, nStatus=0 \[' "$work/traced.txt" ||
  fail "ZorvanExampleC-traced with the stand-in: exit $rc, $(cat "$work/traced.out" "$work/traced.err" "$work/traced.txt" 2>/dev/null)"

# It exports the 17 functions of the driver's header and the mark that
# only tracing libraries export, by which it is never taken for the
# maker's library.
expected_exports=$( (sed -n 's/.*ZORVAN_CALL \(Zorvan[A-Za-z]*\)(.*/\1/p' "$here/../../src/driver/Zorvan.h"
  echo ZorvanTracingLibraryMark) | sort)
exports=$([ -z "$traced" ] || "${NM:-nm}" -D --defined-only "$traced" | awk '{ print $NF }' | sort)
[ "$exports" = "$expected_exports" ] ||
  fail "the tracing library's exports differ from the 17 functions and the mark: $(diff <(echo "$expected_exports") <(echo "$exports") | tr '\n' ' ')"

mapfile -t libraries < <(cd "$tree" && find . -name 'libZORVAN.so*' ! -path '*/ZorvanExampleC/traced/*')
simulated=$(find "$tree" -path '*/ZorvanExampleC/simulated/libZORVAN.so')
if [ -x "$launcher" ]; then
  [ "${#libraries[@]}" -eq 1 ] && [ -n "$simulated" ] ||
    fail "ZORVAN libraries in the tree: ${libraries[*]:-none}; expected only the simulated board's"
else
  [ "${#libraries[@]}" -eq 0 ] || fail "a tree without the launcher ships ${libraries[*]}"
fi

# The loader finds no ZORVAN library unless the system has one (the
# maker's, installed): then the program alone is not run.
alone=$(zorvan_library_of -u LD_LIBRARY_PATH)
if [ "$alone" != "not found" ]; then
  echo "note: the system gives the program a ZORVAN library of its own ($alone); the program alone is not run"
else
  for args in "7 SUM" --version; do
    read -r -a words <<<"$args"
    run alone env -u LD_LIBRARY_PATH "$program" "${words[@]}"
    [ "$rc" -eq 127 ] && grep -q 'libZORVAN\.so[.0-9]*: cannot open shared object file' "$work/alone.err" ||
      fail "the program without a ZORVAN library, $args: exit $rc, $(cat "$work/alone.err")"
  done
fi

if ! takes_standin; then
  fail "LD_LIBRARY_PATH=$standin does not give the program the stand-in but $(zorvan_library_of LD_LIBRARY_PATH="$standin"); nothing runs against it"
  exit 1
fi
run standin env LD_LIBRARY_PATH="$standin" "$program" 7 SUM
printf "Board Summary: Stand-in maker's driver, board type 3, handle -2.\nFPGA Done (Status=0)\r\n" \
  >"$work/standin.expected"
[ "$rc" -eq 0 ] && cmp -s "$work/standin.expected" "$work/standin.out" ||
  fail "the program with the stand-in: exit $rc, $(cat "$work/standin.out" "$work/standin.err")"
# --version names the library that LD_LIBRARY_PATH gave, by its file.
run standin_version env LD_LIBRARY_PATH="$standin" "$program" --version
[ "$rc" -eq 0 ] && grep -qxF "Driver library: $(readlink -f "$standin/libZORVAN.so")" "$work/standin_version.out" &&
  grep -qxF "Driver's text for status 0: Stand-in driver status 0" "$work/standin_version.out" ||
  fail "--version with the stand-in: exit $rc, $(cat "$work/standin_version.out" "$work/standin_version.err")"

# The examples of the manual page $1, one command a line.
man_examples() {
  awk -f "$here/../common/man-examples.awk" "$1"
}
# The simulated board's samples come with it alone, in its folder: no
# file of it (they say "Not a real FPGA bitstream") lies elsewhere, and a
# tree without the simulated board holds none.
samples_dir="$tree/share/ZorvanExampleC/simulated/samples"
mapfile -t fakes < <(cd "$tree" && grep -rlF "Not a real FPGA bitstream" . | sort)
if [ -x "$launcher" ]; then
  [ -f "$samples_dir/ZORVANExample-Tutorial.svf" ] && [ -f "$samples_dir/ZorvanExampleIRQx250ms.rpd" ] ||
    fail "no samples at share/ZorvanExampleC/simulated/samples"
  stray=$(printf '%s\n' "${fakes[@]}" | grep -v '^\./share/ZorvanExampleC/simulated/samples/' || true)
  [ -z "$stray" ] || fail "the simulated board's samples outside its folder: $stray"
else
  [ "${#fakes[@]}" -eq 0 ] && [ ! -e "$samples_dir" ] ||
    fail "a tree without the simulated board holds its samples: ${fakes[*]:-$samples_dir}"
  samples_dir="$work/no samples"
  mkdir -p "$samples_dir"
fi

# Runs every example of the installed pages, in the samples folder with
# bin/ first on PATH: the program's against the stand-in, the simulated
# board's on a chassis of their own that the examples of one page share.
examples=0
for page in "$tree"/share/man/man1/*.1; do
  mkdir -p "$work/examples/$(basename "$page")"
  chassis="$work/examples/$(basename "$page")"
  while read -r -a words; do
    [ "${#words[@]}" -gt 0 ] || continue
    examples=$((examples + 1))
    case ${words[0]} in
    ZorvanExampleC | ZorvanDmaRate) extra=(LD_LIBRARY_PATH="$standin") ;;
    *)
      if [ ! -x "$tree/bin/${words[0]}" ] && [ ! -x "$launcher" ]; then
        echo "note: ${words[*]} ($(basename "$page")) needs the simulated board, which this tree has not"
        continue
      fi
      extra=(ZORVAN_SIM_LOAD_VOLATILE_MS=0 ZORVAN_SIM_LOAD_EEPROM_MS=0)
      ;;
    esac
    rc=0
    (cd "$samples_dir" && env PATH="$tree/bin:$PATH" ZORVAN_SIM_STATE="$chassis/state" "${extra[@]}" \
      "${words[@]}") >"$chassis/last.out" 2>"$chassis/last.err" </dev/null || rc=$?
    # A plot needs gnuplot: without it the run ends with 9, as documented.
    if [ "$rc" -eq 9 ] && [[ " ${words[*]} " == *" --plot "* ]] && ! command -v gnuplot >/dev/null; then
      echo "note: \"${words[*]}\" ($(basename "$page")) made no plot: this machine has no gnuplot"
      rc=0
    fi
    [ "$rc" -eq 0 ] || fail "the example \"${words[*]}\" of $(basename "$page"): exit $rc," \
      "$(head -c 400 "$chassis/last.out" "$chassis/last.err")"
  done < <(man_examples "$page")
  # The chassis page's example ends with the summary of a board that
  # started from the EEPROM the example loaded.
  if [ "$(basename "$page")" = ZorvanSimChassis.1 ]; then
    grep -q 'FPGA configuration "ZORVANExample-Tutorial.svf", EEPROM "ZORVANExample-Tutorial.svf"' \
      "$chassis/last.out" || fail "the chassis page's example ends with $(cat "$chassis/last.out")"
  fi
done
[ "$examples" -ge 4 ] || fail "only $examples examples found in the installed manual pages"

if [ ! -x "$launcher" ]; then
  [ -z "$simulated" ] || fail "the simulated board is installed without its launcher"
  [ "$failures" -eq 0 ] && echo "$mode tree: programs without a RUNPATH, no simulated board, $examples manual page examples run"
  exit "$((failures > 0))"
fi

# The launcher (called as LAUNCHER) must give what the program gives with
# the simulated board's folder named: the same output, errors and exit
# code, left in $nExit. env_extra holds variables for both runs.
simdir=$(dirname "$simulated")
env_extra=()
same_as_simulated() {
  local name=$1 how=$2
  shift 2
  run "$name" env "${env_extra[@]}" "$how" "$@"
  nExit=$rc
  run "$name.direct" env "${env_extra[@]}" LD_LIBRARY_PATH="$simdir" "$program" "$@"
  [ "$nExit" -eq "$rc" ] && cmp -s "$work/$name.out" "$work/$name.direct.out" &&
    cmp -s "$work/$name.err" "$work/$name.direct.err" ||
    fail "$name: the launcher gave exit $nExit and $(cat "$work/$name.out" "$work/$name.err")"
}

env_extra=(LD_LIBRARY_PATH="$standin")
same_as_simulated summary "$launcher" 7 SUM
[ "$nExit" -eq 0 ] && grep -q '^Board Summary: Simulated QT720' "$work/summary.out" ||
  fail "the launcher ahead of LD_LIBRARY_PATH: exit $nExit, $(cat "$work/summary.out")"

# --version through the launcher names the simulated board's file.
same_as_simulated version "$launcher" --version
[ "$nExit" -eq 0 ] && grep -qxF "Driver library: $(readlink -f "$simulated")" "$work/version.out" &&
  grep -qxF "Driver's text for status 0: No error (simulated board, not a maker's library)" "$work/version.out" ||
  fail "--version through the launcher: exit $nExit, $(cat "$work/version.out")"

env_extra=()
same_as_simulated empty_slot "$launcher" 5 SUM
[ "$nExit" -ne 0 ] || fail "the launcher on an empty slot ended with 0"

env_extra=(ZORVAN_SIM_LOAD_VOLATILE_MS=0)
sample=$(find "$tree" -name ZORVANExample-Tutorial.svf)
same_as_simulated load "$launcher" 7 LOAD_VOLATILE "$sample"
[ "$nExit" -eq 0 ] || fail "a file name with spaces through the launcher: exit $nExit"

env_extra=()
ln -s "$launcher" "$work/elsewhere/linked-launcher"
same_as_simulated link ./linked-launcher 7 SUM
[ "$nExit" -eq 0 ] || fail "the launcher through a symbolic link: exit $nExit"

rc=0
(cd "$tree" && bin/ZorvanExampleC-simulated 7 SUM >"$work/relative.out" 2>&1) || rc=$?
[ "$rc" -eq 0 ] && cmp -s "$work/summary.out" "$work/relative.out" ||
  fail "the launcher through a relative path: exit $rc, $(cat "$work/relative.out")"

# The rate tool's launcher: a sweep of the simulated board, whatever
# LD_LIBRARY_PATH says; its figures are measured, so only its lines are
# compared.
run rate env LD_LIBRARY_PATH="$standin" "$tree/bin/ZorvanDmaRate-simulated" 7 --min 4K --max 8K \
  --repetitions 1
[ "$rc" -eq 0 ] && [ "$(grep -c '^ *[48][01]9[26]  \(read\|write\) ' "$work/rate.out")" -eq 4 ] &&
  grep -q '^Board Summary: Simulated QT720' "$work/rate.out" ||
  fail "ZorvanDmaRate-simulated: exit $rc, $(cat "$work/rate.out" "$work/rate.err")"

run chassis env ZORVAN_SIM_STATE="$work/chassis" "$tree/bin/ZorvanSimChassis" status
[ "$rc" -eq 0 ] && grep -q '^slot 7  *QT720  *none  *empty  *0x00$' "$work/chassis.out" ||
  fail "ZorvanSimChassis beside the launcher: exit $rc, $(cat "$work/chassis.out" "$work/chassis.err")"

[ "$failures" -eq 0 ] &&
  echo "$mode tree: programs without a RUNPATH, the simulated board only through the launchers, $examples manual page examples run"
exit "$((failures > 0))"
