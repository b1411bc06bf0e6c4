#!/usr/bin/env bash
# run-wine-tests.sh - cross-builds the Windows program and the simulated
# ZORVAN.dll in each of their shapes, then runs end-to-end cases against
# them under Wine (the cases of tests/e2e/cases/*.test): the exit code,
# the exact bytes of standard output, the message boxes shown and the
# driver calls made (the simulated board's trace); then the export and
# import tables, a build against an import library made only from a .def
# file, and the zip as a user unpacks it.
#
#   tests/wine/run-wine-tests.sh [build-dir [shape...]]   (default: build-win)
#
# Shapes: win64 (x86_64), win32 (i686, __cdecl), win32-stdcall (i686,
# __stdcall); all three by default, each built in build-dir/SHAPE, which
# is configured afresh on every run. The cases are read by the project's
# one reader of their format and each run judged by its one judge, both
# through ZorvanCaseList, built for Linux in build-dir/cases, which hands
# over the cases that Windows runs: this script only runs the programs
# and reports. Prints one line per case and check, per shape how many
# cases it judged, and, per shape and at the end, the cases and the other
# checks passed and failed; exits non-zero when a case or check fails or a
# build or Wine cannot start.
#
# WINE64 and WINE32 name the Wine commands (default: wine64 or wine, and
# wine); ZORVAN_WINE_JOBS the build's parallel jobs (default 5).
#
# Wine gets one prefix per architecture in the build folder (created on
# first use, which takes a few seconds), no display (a message box then
# returns at once, so nothing waits for an operator) and no debug output
# but its relay trace of MessageBeep and MessageBoxA, from which the boxes
# are read.
set -uo pipefail

SRC_DIR=$(cd "$(dirname "$0")/../.." && pwd)

# --- all shapes: this script once per shape --------------------------------
if [ "${1:-}" != --shape ]; then
    BUILD_ROOT=${1:-$SRC_DIR/build-win}
    [ "$#" = 0 ] || shift
    aShapes=("$@")
    [ "${#aShapes[@]}" != 0 ] || aShapes=(win64 win32 win32-stdcall)
    mkdir -p "$BUILD_ROOT" && BUILD_ROOT=$(cd "$BUILD_ROOT" && pwd)
    # The cases, once for all shapes: one folder each, and their judge
    # (tests/common/CaseList.cpp).
    szCasesBuild="$BUILD_ROOT/cases"
    mkdir -p "$szCasesBuild"
    if ! { cmake --fresh -S "$SRC_DIR" -B "$szCasesBuild" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$szCasesBuild" --target ZorvanCaseList --parallel "${ZORVAN_WINE_JOBS:-5}"; } \
        >"$szCasesBuild/build.log" 2>&1; then
        tail -n 20 "$szCasesBuild/build.log"
        echo "=== all shapes: the case reader does not build"
        exit 1
    fi
    rm -rf "$BUILD_ROOT/case-list"
    "$szCasesBuild/bin/ZorvanCaseList" "$SRC_DIR/tests/e2e/cases" "$BUILD_ROOT/case-list" || {
        echo "=== all shapes: the cases cannot be read"
        exit 1
    }
    nCasesPassed=0
    nCasesFailed=0
    nChecksPassed=0
    nChecksFailed=0
    aBroken=()
    for szShape in "${aShapes[@]}"; do
        echo "=== $szShape"
        bash "$0" --shape "$szShape" "$BUILD_ROOT" | tee "$BUILD_ROOT/$szShape.log"
        nExit=${PIPESTATUS[0]}
        szLast=$(tail -n 1 "$BUILD_ROOT/$szShape.log")
        if [[ $szLast =~ ^cases:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed\;\ checks:\ ([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
            nCasesPassed=$((nCasesPassed + BASH_REMATCH[1]))
            nCasesFailed=$((nCasesFailed + BASH_REMATCH[2]))
            nChecksPassed=$((nChecksPassed + BASH_REMATCH[3]))
            nChecksFailed=$((nChecksFailed + BASH_REMATCH[4]))
        fi
        [ "$nExit" = 0 ] || aBroken+=("$szShape")
    done
    echo "=== all shapes: cases: $nCasesPassed passed, $nCasesFailed failed; checks: $nChecksPassed passed, $nChecksFailed failed${aBroken[*]:+; not passed: ${aBroken[*]}}"
    [ "${#aBroken[@]}" = 0 ]
    exit
fi

SHAPE=$2
BUILD_ROOT=$3
case $SHAPE in
win64)
    ARCH=x86_64 CALL="" WINE_ARCH=win64 DEF=ZORVAN.def DLLTOOL_ARGS=()
    WINE=${WINE64:-$(command -v wine64 || command -v wine || true)}
    ;;
win32 | win32-stdcall)
    ARCH=i686 WINE_ARCH=win32 CALL="" DEF=ZORVAN.def DLLTOOL_ARGS=()
    [ "$SHAPE" = win32 ] || CALL=__stdcall DEF=ZORVAN-stdcall.def DLLTOOL_ARGS=(-k)
    WINE=${WINE32:-$(command -v wine || true)}
    ;;
*)
    echo "unknown shape $SHAPE (win64, win32, win32-stdcall)" >&2
    exit 1
    ;;
esac
BUILD_DIR=$BUILD_ROOT/$SHAPE
TOOLCHAIN=$SRC_DIR/cmake/mingw-w64-$ARCH.cmake
MINGW=$ARCH-w64-mingw32

# --- build ---------------------------------------------------------------
# A fresh configuration each time: a cache left from another version of
# the project or another compiler would test something else.
configure_and_build()
{
    local szDir=$1
    shift
    mkdir -p "$szDir"
    cmake --fresh -S "$SRC_DIR" -B "$szDir" -DZORVAN_BUILD_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DZORVAN_CALL="$CALL" "$@" >"$szDir/configure.log" 2>&1 ||
        {
            cat "$szDir/configure.log"
            return 1
        }
    cmake --build "$szDir" --parallel "${ZORVAN_WINE_JOBS:-5}"
}
configure_and_build "$BUILD_DIR" || exit 1
EXE="$BUILD_DIR/bin/ZorvanExampleC.exe"
RATE_EXE="$BUILD_DIR/bin/ZorvanDmaRate.exe"

# --- Wine ----------------------------------------------------------------
if [ -z "$WINE" ]; then
    echo "wine not found (Debian: apt-get install wine64; for 32-bit programs also" \
        "dpkg --add-architecture i386, apt-get update, apt-get install wine32:i386)" >&2
    exit 1
fi
export WINEPREFIX="$BUILD_ROOT/wineprefix-$WINE_ARCH"
export WINEARCH=$WINE_ARCH
export WINEDEBUG=-all
# Every case starts with a fresh simulated chassis and keeps nothing; the
# case of two runs sharing a chassis names its own folder.
export ZORVAN_SIM_STATE=none
# No Mono or Gecko download offers while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX (the first start is slow)"
    if ! timeout 600 "$WINE" wineboot.exe --init >/dev/null 2>&1; then
        echo "wineboot failed or timed out (a $WINE_ARCH prefix; 32-bit needs wine32:i386)" >&2
        exit 1
    fi
fi
# The relay trace shows only the two calls the boxes are read from.
timeout 300 "$WINE" reg.exe add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
    /d 'user32.MessageBoxA;user32.MessageBeep' /f >/dev/null 2>&1 ||
    {
        echo "cannot set up the Wine prefix's relay trace" >&2
        exit 1
    }

WORK_DIR=$(mktemp -d)
trap 'rm -rf "$WORK_DIR"' EXIT
cp "$SRC_DIR"/sim/samples/* "$WORK_DIR"/ 2>/dev/null

# --- cases ---------------------------------------------------------------
# The end-to-end cases are the *.test files of tests/e2e/cases, which the
# Linux tests read too (their format: tests/README.md). ZorvanCaseList has
# written those that Windows runs (the simulated board or the stand-in for
# the maker's library, standard output to a pipe, an exit code, not
# "windows no"), one folder each, in BUILD_ROOT/case-list: what to run,
# and nothing of what to expect. A case of several runs is run once here.
# A case of the stand-in runs a copy of the program with the stand-in's
# ZORVAN.dll beside it, which keeps no trace: it lists no calls.
# Each run is left in a folder, which ZorvanCaseList --judge judges by the
# case, as the Linux case programs judge theirs (tests/common/CaseJudge.h):
# the boxes from Wine's relay trace; exit codes: Wine hands the Unix
# parent the low 8 bits of the Windows exit code, so status -7 reads 249
# here as on Linux.
CASE_LIST=$BUILD_ROOT/case-list
CASE_JUDGE=$BUILD_ROOT/cases/bin/ZorvanCaseList
nCasesPassed=0
nCasesFailed=0
nPassed=0
nFailed=0

# run_case DIR: the case that DIR holds, run and judged.
run_case()
{
    local szCase=$1 szName szProgram szExe
    szName=$(<"$szCase/name")
    szProgram=$(<"$szCase/program")
    szExe="$BUILD_DIR/bin/$szProgram.exe"
    if [ "$(<"$szCase/driver")" = maker ]; then
        if [ -z "$MAKER_DIR" ]; then
            echo "FAIL  $szName"
            echo "  no stand-in ZORVAN.dll to run it against"
            nCasesFailed=$((nCasesFailed + 1))
            return
        fi
        szExe="$MAKER_PROGRAMS/$szProgram.exe"
    fi
    local aArgs aEnv
    mapfile -d '' -t aArgs <"$szCase/args"
    mapfile -d '' -t aEnv <"$szCase/env"
    local szDir="$WORK_DIR/run"
    rm -rf "$szDir" && mkdir -p "$szDir" && cp "$WORK_DIR"/*.svf "$WORK_DIR"/*.rpd "$szDir"/ 2>/dev/null
    (
        cd "$szDir" &&
            env "${aEnv[@]}" ZORVAN_SIM_TRACE=trace.txt WINEDEBUG=-all,+relay \
                timeout 120 "$WINE" "$szExe" "${aArgs[@]}" >stdout.bin 2>stderr.txt
    )
    echo "$?" >"$szDir/exit"
    local aProblems
    mapfile -t aProblems < <(case_problems "$SRC_DIR/tests/e2e/cases" "$szName" "$szDir")
    if [ "${#aProblems[@]}" = 0 ]; then
        echo "PASS  $szName"
        nCasesPassed=$((nCasesPassed + 1))
    else
        echo "FAIL  $szName"
        printf '  %s\n' "${aProblems[@]}"
        nCasesFailed=$((nCasesFailed + 1))
    fi
}

# case_problems CASES_DIR NAME RUN_DIR: what differs between the run left
# in RUN_DIR (exit, stdout.bin, stderr.txt, trace.txt) and the case NAME of
# CASES_DIR, one problem a line, as the judge says; nothing when the run
# ends as its case says.
case_problems()
{
    local szProblems
    szProblems=$("$CASE_JUDGE" --judge "$@" 2>&1)
    case $? in
    0) ;;
    1) echo "$szProblems" ;;
    *) echo "not judged: $szProblems" ;;
    esac
}

# Objdump of the 64-bit tools reads both kinds of file; the 32-bit one
# reads only its own.
OBJDUMP=$(command -v x86_64-w64-mingw32-objdump || command -v "$MINGW-objdump") || {
    echo "objdump of mingw-w64 not found (Debian: apt-get install binutils-mingw-w64)" >&2
    exit 1
}
# The 17 functions as the driver's header declares them, sorted.
ZORVAN_NAMES=$(sed -n 's/.*ZORVAN_CALL \(Zorvan[A-Za-z]*\)(.*/\1/p' "$SRC_DIR/src/driver/Zorvan.h" | sort)

# The names a DLL exports, sorted.
exports_of()
{
    "$OBJDUMP" -p "$1" | awk '/^\[Ordinal\/Name Pointer\] Table/ { f = 1; next }
                             f && NF == 0 { f = 0 }
                             f { print $NF }' | sort
}
# How many times a program imports ZORVAN.dll at its start.
zorvan_import_count()
{
    "$OBJDUMP" -p "$1" | grep -c -i -x -E '\s*DLL Name: ZORVAN\.dll'
}
# The names a program asks ZORVAN.dll for, sorted. The program delay-loads
# it, and MinGW's linker lists delayed imports in no table that objdump
# reads: their names are the ones in the import section that begin with
# Zorvan (the program imports nothing else by such a name).
zorvan_delay_imports_of()
{
    local nSize nOffset
    read -r nSize nOffset < <("$OBJDUMP" -h "$1" | awk '$2 == ".idata" { print $3, $6 }')
    [ -n "$nOffset" ] || return 0
    tail -c +$((0x$nOffset + 1)) "$1" | head -c $((0x$nSize)) | tr '\0' '\n' |
        grep -a -x 'Zorvan[A-Za-z0-9@_]*' | sort
}

# verdict NAME PROBLEM...: one PASS or FAIL line; no problem is a pass.
verdict()
{
    local szName=$1
    shift
    if [ "$#" = 0 ]; then
        echo "PASS  $szName"
        nPassed=$((nPassed + 1))
    else
        echo "FAIL  $szName"
        printf '  %s\n' "$@"
        nFailed=$((nFailed + 1))
    fi
}

# The tracing library's: the 17 and the mark that only tracing libraries
# export.
TRACER_NAMES=$(printf '%s\nZorvanTracingLibraryMark\n' "$ZORVAN_NAMES" | sort)

# names_problem WHAT NAMES [EXPECTED]: why NAMES is not EXPECTED (the
# header's 17), or nothing.
names_problem()
{
    local szExpected=${3:-$ZORVAN_NAMES}
    [ "$2" = "$szExpected" ] ||
        echo "$1 differ from the expected names:
$(diff <(echo "$szExpected") <(echo "$2") | sed 's/^/    /')"
}

# delay_imports_problems EXE [some]: why EXE does not delay-load ZORVAN.dll
# with the 17 plain names (with "some": with plain names of the 17 alone),
# one line each, or nothing. An import at the start would find a
# ZORVAN.dll in the current folder before main runs.
delay_imports_problems()
{
    local nImports szProblem szNames
    nImports=$(zorvan_import_count "$1")
    [ "$nImports" = 0 ] || echo "ZORVAN.dll imported at the start $nImports times"
    szNames=$(zorvan_delay_imports_of "$1")
    if [ "${2:-}" = some ]; then
        szProblem=$(comm -13 <(echo "$ZORVAN_NAMES") <(echo "$szNames"))
        [ -z "$szProblem" ] || echo "names that are not the header's functions: $szProblem"
        [ -n "$szNames" ] || echo "no function of ZORVAN.dll delay-loaded"
        return
    fi
    szProblem=$(names_problem "the names the program asks ZORVAN.dll for" "$szNames")
    [ -z "$szProblem" ] || echo "$szProblem"
}

# Every Windows DLL the program and the library import must come with
# Windows itself: the folder is copied as it is. The library exports the
# 17 functions under their plain names, as a maker's DLL does, and the
# program delay-loads ZORVAN.dll, asking for exactly those names.
check_imports()
{
    local aProblems=() szProblem
    local szExtra
    szExtra=$("$OBJDUMP" -p "$EXE" "$RATE_EXE" "$BUILD_DIR/bin/ZORVAN.dll" | sed -n 's/^\s*DLL Name: //p' |
        grep -v -i -x -E 'kernel32\.dll|msvcrt\.dll|user32\.dll' | sort -u)
    [ -z "$szExtra" ] || aProblems+=("DLLs that Windows does not have: $szExtra")
    verdict "imports: Windows' own DLLs only" "${aProblems[@]}"

    szProblem=$(names_problem "ZORVAN.dll's exports" "$(exports_of "$BUILD_DIR/bin/ZORVAN.dll")")
    verdict "exports: ZORVAN.dll exports the 17 functions by their plain names only" ${szProblem:+"$szProblem"}
    aProblems=()
    mapfile -t aProblems < <(delay_imports_problems "$EXE")
    verdict "imports: the program delay-loads ZORVAN.dll, asking for the 17 plain names" \
        "${aProblems[@]}"
    aProblems=()
    mapfile -t aProblems < <(delay_imports_problems "$RATE_EXE" some)
    verdict "imports: ZorvanDmaRate delay-loads ZORVAN.dll, asking for plain names of the 17 alone" \
        "${aProblems[@]}"
}

# What the checks of the packaged and shared-chassis runs below expect.
DONE='FPGA Done (Status=0)\r\n'
INTERRUPT_OUT="$(for i in $(seq 1 10); do printf 'Interrupt received #%d\\r\\n' "$i"; done)$DONE"
SUM_OUT="Board Summary: Simulated QT720 (type 3) in slot 7, serial ZQ720-0007, 1024 MiB memory, no FPGA configuration, EEPROM empty, I/O bank bypass 0x00.\n$DONE"

check_imports

# The stand-in for the maker's library, cross-built as ZORVAN.dll of the
# shape's calling convention, in a folder of its own. Sets MAKER_DIR, or
# leaves it empty when the stand-in's sources are not there.
MAKER_DIR=""
MAKER_SUMMARY="Stand-in maker's driver, board type 3, handle -2"
build_maker_standin()
{
    [ -f "$SRC_DIR/tests/maker_driver/ZorvanMaker.c" ] || return 0
    local szDir="$BUILD_ROOT/$SHAPE-maker"
    mkdir -p "$szDir"
    if cmake --fresh -S "$SRC_DIR/tests/maker_driver" -B "$szDir" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DMAKER_CALL="$CALL" >"$szDir/build.log" 2>&1 &&
        cmake --build "$szDir" >>"$szDir/build.log" 2>&1 && [ -f "$szDir/ZORVAN.dll" ]; then
        MAKER_DIR=$szDir
    else
        verdict "stand-in maker's ZORVAN.dll: builds" "$(tail -n 20 "$szDir/build.log")"
    fi
}
build_maker_standin
# The programs with the stand-in beside them, for the stand-in's cases.
MAKER_PROGRAMS="$WORK_DIR/maker-program"
if [ -n "$MAKER_DIR" ]; then
    mkdir -p "$MAKER_PROGRAMS"
    cp "$EXE" "$RATE_EXE" "$MAKER_DIR/ZORVAN.dll" "$MAKER_PROGRAMS/"
fi

for szCase in "$CASE_LIST"/*/; do
    run_case "${szCase%/}"
done
echo "$SHAPE: $((nCasesPassed + nCasesFailed)) cases judged"

# The Windows form of a folder's name: Wine's drive Z: is the Unix root.
winepath_of()
{
    local szPath=$1
    echo "Z:${szPath//\//\\}"
}

# run_exe DIR EXE ARGS...: runs EXE in DIR (standard output to
# DIR/stdout.bin, standard error to DIR/stderr.txt) and returns its exit
# code. Variables for the run come before it in the environment. The files
# are made anew: Wine's own processes that an earlier run started keep the
# standard error they were given, and would write into a file of that name
# truncated in place, at their own offsets, with holes of NUL bytes.
run_exe()
{
    local szDir=$1 szExe=$2
    shift 2
    rm -f "$szDir/stdout.bin" "$szDir/stderr.txt"
    (cd "$szDir" && timeout 120 "$WINE" "$szExe" "$@" >stdout.bin 2>stderr.txt)
}

# case_text TEXT: TEXT as a line of the case format writes it, its
# backslashes escaped.
case_text()
{
    printf '%s' "${1//\\/\\\\}"
}

# output_problem DIR FORMAT: why DIR/stdout.bin is not FORMAT as printf %b
# writes it, or nothing.
output_problem()
{
    cmp -s <(printf '%b' "$2") "$1/stdout.bin" ||
        echo "standard output differs (sed -n l):
$(diff <(printf '%b' "$2" | sed -n l) <(sed -n l "$1/stdout.bin") | sed 's/^/    /')"
}

# expect_run DIR FORMAT EXE ARGS...: runs EXE in DIR as run_exe does and
# adds to the caller's aProblems what differs from exit code 0 and the
# output FORMAT (as for output_problem).
expect_run()
{
    local szDir=$1 szExpected=$2 nExit szProblem
    shift 2
    run_exe "$szDir" "$@"
    nExit=$?
    [ "$nExit" = 0 ] || aProblems+=("exit code $nExit")
    szProblem=$(output_problem "$szDir" "$szExpected")
    [ -z "$szProblem" ] || aProblems+=("$szProblem")
}

# A user who builds the program against the maker's DLL makes a
# delay-import library from the .def file of the calling convention with
# MinGW's dlltool, as docs/windows.md shows, and builds the program against it.
# The program must then delay-load the plain names and run with a DLL that
# exports only those.
check_def_import_library()
{
    local szDir="$BUILD_ROOT/$SHAPE-deflib"
    local szLib="$szDir/libZORVAN-delay.a"
    local szName="delay-import library made from $DEF with dlltool ${DLLTOOL_ARGS[*]:+${DLLTOOL_ARGS[*]} }-y"
    rm -rf "$szDir" && mkdir -p "$szDir/run"
    if ! (cd "$szDir" && "$MINGW-dlltool" "${DLLTOOL_ARGS[@]}" -d "$SRC_DIR/src/driver/$DEF" -D ZORVAN.dll \
        -y "$szLib") >"$szDir/build.log" 2>&1 ||
        ! configure_and_build "$szDir/build" -DZORVAN_DRIVER_LIBRARY="$szLib" >>"$szDir/build.log" 2>&1; then
        verdict "$szName: builds" "$(tail -n 20 "$szDir/build.log")"
        return
    fi
    local aProblems=()
    mapfile -t aProblems < <(delay_imports_problems "$szDir/build/bin/ZorvanExampleC.exe")
    cp "$szDir/build/bin/ZorvanExampleC.exe" "$BUILD_DIR/bin/ZORVAN.dll" "$szDir/run/"
    expect_run "$szDir/run" "$SUM_OUT" ./ZorvanExampleC.exe 7 SUM
    verdict "$szName: the program delay-loads the plain names and runs 7 SUM" "${aProblems[@]}"

    # Built for the maker's DLL, neither the installed tree nor the zip's
    # folder holds a file of the simulated board under the maker's names.
    aProblems=()
    local szPrefix szFile
    for szPrefix in tree zip; do
        local aComponent=()
        [ "$szPrefix" = tree ] || aComponent=(--component WindowsFolder)
        if ! cmake --install "$szDir/build" --prefix "$szDir/$szPrefix" "${aComponent[@]}" \
            >>"$szDir/build.log" 2>&1; then
            aProblems+=("cmake --install ${aComponent[*]} fails: $(tail -n 5 "$szDir/build.log")")
            continue
        fi
        [ -f "$szDir/$szPrefix/ZorvanExampleC.exe" ] || [ -f "$szDir/$szPrefix/bin/ZorvanExampleC.exe" ] ||
            aProblems+=("no program in the $szPrefix")
        szFile=$(cd "$szDir/$szPrefix" && find . -iname '*.svf' -o -iname '*.rpd')
        [ -z "$szFile" ] || aProblems+=("the $szPrefix holds samples: $szFile")
    done
    verdict "$szName: the tree and the zip's folder for the maker's DLL hold no sample" "${aProblems[@]}"
}
check_def_import_library


# Two runs that share a chassis folder: the second sees what the first
# kept (the load, the bypass), and so does the chassis command; the state
# file is the same text as on Linux.
check_shared_state()
{
    local szDir="$WORK_DIR/shared"
    rm -rf "$szDir" && mkdir -p "$szDir" && cp "$WORK_DIR"/*.svf "$szDir"/
    local szGot aProblems=()
    szGot=$(
        cd "$szDir" && export ZORVAN_SIM_STATE=chassis ZORVAN_SIM_LOAD_VOLATILE_MS=0 &&
            timeout 120 "$WINE" "$EXE" 7 LOAD_VOLATILE ZORVANExample-Tutorial.svf &&
            timeout 120 "$WINE" "$EXE" 1 IOBANKBYPASS 5 &&
            timeout 120 "$WINE" "$EXE" 7 SUM && timeout 120 "$WINE" "$EXE" 1 SUM &&
            timeout 120 "$WINE" "$BUILD_DIR/bin/ZorvanSimChassis.exe" power-cycle 1 &&
            timeout 120 "$WINE" "$EXE" 1 SUM
    )
    local nExit=$?
    [ "$nExit" = 0 ] || aProblems+=("exit code $nExit")
    szGot=$(printf '%s' "$szGot" | tr -d '\r')
    local szExpected="FPGA Done (Status=0)
FPGA Done (Status=0)
Board Summary: Simulated QT720 (type 3) in slot 7, serial ZQ720-0007, 1024 MiB memory, FPGA configuration \"ZORVANExample-Tutorial.svf\", EEPROM empty, I/O bank bypass 0x00.
FPGA Done (Status=0)
Board Summary: Simulated QT410 (type 1) in slot 1, serial ZQ410-0001, 64 MiB memory, no FPGA configuration, EEPROM empty, I/O bank bypass 0x05.
FPGA Done (Status=0)
Power-cycled QT410 in slot 1: no FPGA configuration
Board Summary: Simulated QT410 (type 1) in slot 1, serial ZQ410-0001, 64 MiB memory, no FPGA configuration, EEPROM empty, I/O bank bypass 0x00.
FPGA Done (Status=0)"
    [ "$szGot" = "$szExpected" ] ||
        aProblems+=("outputs differ:
$(diff <(echo "$szExpected") <(echo "$szGot") | sed 's/^/    /')")
    local szFile szExpectedFile='ZORVAN simulated board state 1
slot 7
model QT720
fpga "ZORVANExample-Tutorial.svf"
eeprom empty
bypass 0x00'
    szFile=$(cat "$szDir/chassis/slot-7.txt" 2>/dev/null)
    [ "$szFile" = "$szExpectedFile" ] ||
        aProblems+=("slot-7.txt differs:
$(diff <(echo "$szExpectedFile") <(echo "$szFile") | sed 's/^/    /')")
    verdict "two runs share a chassis folder; ZorvanSimChassis power-cycles it" "${aProblems[@]}"
}
check_shared_state

# Without ZORVAN_SIM_STATE the chassis lives in %LOCALAPPDATA%\ZorvanSim,
# here in the Wine prefix: reset before and after, so that no other run of
# this script sees what this one kept.
check_default_state_folder()
{
    local szDir="$WORK_DIR/default" aProblems=() szGot nExit
    mkdir -p "$szDir"
    szGot=$(
        cd "$szDir" && unset ZORVAN_SIM_STATE &&
            timeout 120 "$WINE" "$BUILD_DIR/bin/ZorvanSimChassis.exe" reset >/dev/null &&
            timeout 120 "$WINE" "$EXE" 1 IOBANKBYPASS 7 >/dev/null &&
            timeout 120 "$WINE" "$BUILD_DIR/bin/ZorvanSimChassis.exe" status &&
            timeout 120 "$WINE" "$BUILD_DIR/bin/ZorvanSimChassis.exe" reset >/dev/null
    )
    nExit=$?
    [ "$nExit" = 0 ] || aProblems+=("exit code $nExit")
    szGot=$(printf '%s' "$szGot" | tr -d '\r')
    [[ $szGot == "Chassis state kept in "*'\AppData\Local\ZorvanSim'$'\n'* ]] ||
        aProblems+=("not kept in %LOCALAPPDATA%\ZorvanSim: $szGot")
    grep -q '^slot 1  *QT410  *none  *empty  *0x07$' <<<"$szGot" ||
        aProblems+=("slot 1 does not hold the bypass 0x07: $szGot")
    verdict "without ZORVAN_SIM_STATE the chassis is kept in %LOCALAPPDATA%\\ZorvanSim" \
        "${aProblems[@]}"
}
check_default_state_folder

# A chassis folder whose name lies outside the ANSI code page, or whose
# files' paths pass 260 characters, is kept between runs as on Linux: named
# by ZORVAN_SIM_STATE, or as the default folder under such a LOCALAPPDATA
# (which Wine sets afresh for each program: cmd sets it here). Wine reads
# the names from the environment and the command line in the locale's
# character set: UTF-8 here.
check_state_folder_names()
{
    local szRoot="$WORK_DIR/names" szLong szName szFolder szGot aProblems nExit
    rm -rf "$szRoot" && mkdir -p "$szRoot"
    szLong=$(printf 'd%.0s' $(seq 1 140))
    local SUM_5="Board Summary: Simulated QT410 (type 1) in slot 1, serial ZQ410-0001, 64 MiB memory, no FPGA configuration, EEPROM empty, I/O bank bypass 0x05.
FPGA Done (Status=0)"
    for szName in кириллица 日本語 "$szLong/$szLong"; do
        aProblems=()
        szFolder=$(winepath_of "$szRoot/$szName")
        szGot=$(
            cd "$szRoot" && export LC_ALL=C.UTF-8 ZORVAN_SIM_STATE=$szFolder &&
                timeout 120 "$WINE" "$EXE" 1 IOBANKBYPASS 5 >/dev/null &&
                timeout 120 "$WINE" "$EXE" 0x60c IOBANKBYPASS 5 >/dev/null &&
                timeout 120 "$WINE" "$EXE" 1 SUM 2>&1
        )
        nExit=$?
        [ "$nExit" = 0 ] || aProblems+=("exit code $nExit")
        szGot=$(printf '%s' "$szGot" | tr -d '\r')
        [ "$szGot" = "$SUM_5" ] || aProblems+=("the second run did not see the bypass: $szGot")
        [ -f "$szRoot/$szName/slot-1.txt" ] && [ -f "$szRoot/$szName/address-0x60c.txt" ] ||
            aProblems+=("no state files in $szRoot/$szName")
        verdict "a chassis folder named ${szName:0:20} (${#szFolder} characters) is kept" \
            "${aProblems[@]}"
    done

    aProblems=()
    szFolder=$(winepath_of "$szRoot/профиль")
    local szExe
    szExe=$(winepath_of "$EXE")
    szGot=$(
        cd "$szRoot" && export LC_ALL=C.UTF-8 && unset ZORVAN_SIM_STATE &&
            timeout 120 "$WINE" cmd.exe /c \
                "set LOCALAPPDATA=$szFolder&& $szExe 1 IOBANKBYPASS 5 >NUL && $szExe 1 SUM" 2>&1
    )
    nExit=$?
    [ "$nExit" = 0 ] || aProblems+=("exit code $nExit")
    szGot=$(printf '%s' "$szGot" | tr -d '\r')
    [ "$szGot" = "$SUM_5" ] || aProblems+=("the second run did not see the bypass: $szGot")
    [ -f "$szRoot/профиль/ZorvanSim/slot-1.txt" ] || aProblems+=("no slot-1.txt in %LOCALAPPDATA%\\ZorvanSim")
    verdict "the default folder under a LOCALAPPDATA named профиль is kept" "${aProblems[@]}"

    # A Windows path's file name follows its last / or \.
    aProblems=()
    mkdir -p "$szRoot/sub" && cp "$WORK_DIR/ZORVANExample-Tutorial.svf" "$szRoot/sub/"
    szGot=$(
        cd "$szRoot" && export ZORVAN_SIM_STATE=chassis ZORVAN_SIM_LOAD_VOLATILE_MS=0 &&
            timeout 120 "$WINE" "$EXE" 7 LOAD_VOLATILE 'sub\ZORVANExample-Tutorial.svf' >/dev/null &&
            timeout 120 "$WINE" "$EXE" 7 SUM 2>&1
    )
    [[ $szGot == *'1024 MiB memory, FPGA configuration "ZORVANExample-Tutorial.svf", EEPROM'* ]] ||
        aProblems+=("the kept name is not the file's own: $szGot")
    verdict "the name kept of sub\\ZORVANExample-Tutorial.svf is the file's own" "${aProblems[@]}"
}
check_state_folder_names

# expect_no_driver DIR EXE ARGS...: runs EXE in DIR as run_exe does and
# adds to the caller's aProblems what differs from the end of a program
# that finds no ZORVAN.dll: exit code 127, the one line that says so on
# standard error, nothing on standard output.
# The line names the program that ran.
no_driver_line()
{
    printf '%s: ZORVAN.dll was not found: install the board maker'"'"'s ZORVAN.dll, or run simulated\\%s.exe for the simulated board.' "$1" "$1"
}
NO_DRIVER_LINE=$(no_driver_line ZorvanExampleC)
expect_no_driver()
{
    local szDir=$1 nExit szErr szProgram
    shift
    szProgram=$(basename "${1//\\//}" .exe)
    run_exe "$szDir" "$@"
    nExit=$?
    [ "$nExit" = 127 ] || aProblems+=("exit code $nExit, expected 127")
    szErr=$(tr -d '\r' <"$szDir/stderr.txt")
    [ "$szErr" = "$(no_driver_line "$szProgram")" ] ||
        aProblems+=("standard error: $(head -c 400 <<<"$szErr")")
    [ ! -s "$szDir/stdout.bin" ] || aProblems+=("it wrote to standard output")
}

# check_zip_page_examples TOP NAME: every example of the zip's text pages
# runs as written from the zip's folder TOP, each page's on a chassis of
# its own: those of the simulated\ folder's programs against the
# simulated board, the others with the stand-in for the maker's DLL on the
# search path (when it was built). The examples are read from the zip's
# sections of the pages (packaging/zip-pages/), as their text was made.
check_zip_page_examples()
{
    local szTop=$1 szName=$2 szPage szLine nExamples=0 nExit
    local aProblems=() aWords=()
    for szPage in "$SRC_DIR"/packaging/zip-pages/*.1; do
        local szChassis="$WORK_DIR/zip-examples/$(basename "$szPage" .1)"
        mkdir -p "$szChassis"
        while read -r szLine; do
            [ -n "$szLine" ] || continue
            read -r -a aWords <<<"$szLine"
            nExamples=$((nExamples + 1))
            if [[ ${aWords[0]} != simulated* ]]; then
                if [ -z "$MAKER_DIR" ]; then
                    echo "SKIP  $szName: the example \"$szLine\" needs the stand-in for the maker's DLL"
                    continue
                fi
                mkdir -p "$WORK_DIR/zip/maker" && cp "$MAKER_DIR/ZORVAN.dll" "$WORK_DIR/zip/maker/"
                WINEPATH=$(winepath_of "$WORK_DIR/zip/maker") run_exe "$szTop" "${aWords[@]}"
            else
                ZORVAN_SIM_STATE=$(winepath_of "$szChassis") ZORVAN_SIM_LOAD_VOLATILE_MS=0 \
                    ZORVAN_SIM_LOAD_EEPROM_MS=0 run_exe "$szTop" "${aWords[@]}"
            fi
            nExit=$?
            [ "$nExit" = 0 ] ||
                aProblems+=("\"$szLine\" ($(basename "$szPage")): exit code $nExit, $(head -c 400 "$szTop/stdout.bin" "$szTop/stderr.txt")")
        done < <(awk -f "$SRC_DIR/tests/common/man-examples.awk" "$szPage")
        # The chassis page's example ends with the summary of a board that
        # started from the EEPROM the example loaded.
        if [ "$(basename "$szPage")" = ZorvanSimChassis.1 ]; then
            grep -q 'FPGA configuration "ZORVANExample-Tutorial.svf", EEPROM "ZORVANExample-Tutorial.svf"' \
                "$szTop/stdout.bin" || aProblems+=("the chassis page's example ends with $(cat "$szTop/stdout.bin")")
        fi
    done
    [ "$nExamples" -ge 4 ] || aProblems+=("only $nExamples examples in the zip's pages")
    grep -q 'simulated\\ZorvanExampleC.exe 7 SUM' "$szTop/ZorvanExampleC.txt" ||
        aProblems+=("ZorvanExampleC.txt does not show the zip's examples")
    local szText
    for szText in "$szTop"/*.txt "$szTop"/simulated/*.txt; do
        ! grep -q -e '-simulated' -e 'share/ZorvanExampleC' "$szText" ||
            aProblems+=("${szText#"$szTop"/} names a launcher or a folder of the installed tree")
    done
    verdict "$szName: the $nExamples examples of the zip's text pages run from its folder" "${aProblems[@]}"
}

# The zip that cpack makes is the folder a user copies to Windows. Its
# program carries no ZORVAN.dll: it runs with the maker's DLL wherever
# Windows finds it (here: a folder on the search path) but never in the
# current folder, and without one it says so and ends; the copy in
# simulated\ runs the simulated board from any working folder.
check_zip()
{
    local szZipDir="$WORK_DIR/zip"
    mkdir -p "$szZipDir"
    local szZip
    szZip="$BUILD_DIR/ZorvanExampleC-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' \
        "$BUILD_DIR/CMakeCache.txt")-$SHAPE.zip"
    rm -f "$szZip"
    if ! (cd "$BUILD_DIR" && cpack >"$BUILD_DIR/cpack.log" 2>&1) || [ ! -f "$szZip" ]; then
        verdict "zip: cpack makes $(basename "$szZip")" "$(cat "$BUILD_DIR/cpack.log")"
        return
    fi
    (cd "$szZipDir" && cmake -E tar xf "$szZip")
    local szTop
    szTop=$(find "$szZipDir" -mindepth 1 -maxdepth 1 -type d)
    local szName="zip: ${szZip##*/}"

    local aProblems=() szFile
    [ "$(find "$szZipDir" -mindepth 1 -maxdepth 1 | wc -l)" = 1 ] ||
        aProblems+=("more than one entry at the top of the zip")
    for szFile in ZorvanExampleC.exe ZorvanDmaRate.exe README.md docs/man/ZorvanExampleC.1 \
        docs/man/ZorvanDmaRate.1 ZorvanExampleC.txt ZorvanDmaRate.txt "$DEF" \
        simulated/samples/ZORVANExample-Tutorial.svf simulated/samples/ZorvanExampleIRQx250ms.rpd \
        simulated/ZorvanExampleC.exe simulated/ZorvanDmaRate.exe simulated/ZORVAN.dll \
        simulated/ZorvanSimChassis.exe simulated/ZorvanSimChassis.txt traced/ZorvanExampleC.exe \
        traced/ZORVAN.dll traced/ZorvanTraceCompare.exe; do
        [ -f "$szTop/$szFile" ] || aProblems+=("no $szFile")
    done
    [ -z "$(find "$szTop" -maxdepth 1 -iname 'zorvan.dll')" ] ||
        aProblems+=("a ZORVAN.dll beside the program would hide the maker's")
    # The simulated board's samples lie in its folder alone, where no user
    # of the maker's DLL takes them for the maker's files of those names.
    szFile=$(cd "$szTop" && grep -rlF "Not a real FPGA bitstream" . | grep -v '^\./simulated/samples/')
    [ -z "$szFile" ] || aProblems+=("the simulated board's samples outside simulated\\samples\\: $szFile")
    verdict "$szName: one folder, the program without ZORVAN.dll, simulated\\ with its samples beside it" \
        "${aProblems[@]}"

    # The README and docs\ as the source tree has them, so their links hold.
    aProblems=()
    perl "$SRC_DIR/tests/docs/check-links.pl" "$szTop" >"$szZipDir/links.txt" ||
        aProblems+=("$(cat "$szZipDir/links.txt")")
    verdict "$szName: every relative link of the README and docs\\ leads somewhere" "${aProblems[@]}"

    aProblems=()
    expect_run "$szTop/simulated" "$SUM_OUT" ./ZorvanExampleC.exe 7 SUM
    expect_run "$szZipDir" "$SUM_OUT" "$szTop/simulated/ZorvanExampleC.exe" 7 SUM
    verdict "$szName: simulated\\ZorvanExampleC.exe 7 SUM runs the simulated board, in its folder and from another" \
        "${aProblems[@]}"

    # The rate tool's copy in simulated\ sweeps the simulated board.
    aProblems=()
    run_exe "$szTop/simulated" ./ZorvanDmaRate.exe 7 --min 4K --max 8K --repetitions 1
    local nExit=$?
    [ "$nExit" = 0 ] || aProblems+=("exit code $nExit")
    [ "$(grep -c -E '^ *(4096|8192)  (read|write) ' "$szTop/simulated/stdout.bin")" = 4 ] &&
        grep -q '^Board Summary: Simulated QT720' "$szTop/simulated/stdout.bin" ||
        aProblems+=("standard output: $(head -c 600 "$szTop/simulated/stdout.bin")")
    verdict "$szName: simulated\\ZorvanDmaRate.exe 7 sweeps the simulated board" "${aProblems[@]}"

    # The simulated ZORVAN.dll in the current folder is not the program's.
    aProblems=()
    expect_no_driver "$szTop" ./ZorvanExampleC.exe 7 SUM
    expect_no_driver "$szTop/simulated" '..\ZorvanExampleC.exe' 7 SUM
    expect_no_driver "$szTop/simulated" '..\ZorvanDmaRate.exe' 7
    verdict "$szName: without a maker's ZORVAN.dll the programs say so and end with 127, also run from simulated\\" \
        "${aProblems[@]}"

    check_zip_page_examples "$szTop" "$szName"

    if [ -z "$MAKER_DIR" ]; then
        echo "SKIP  $szName: the program with a maker's DLL (no stand-in sources)"
        return
    fi
    # INTERRUPT: the library calls the program back from a thread of its
    # own, with the library's calling convention.
    mkdir -p "$szZipDir/maker"
    cp "$MAKER_DIR/ZORVAN.dll" "$szZipDir/maker/"
    local szOp szExpected szMakerPath
    szMakerPath=$(winepath_of "$szZipDir/maker")
    for szOp in SUM INTERRUPT; do
        szExpected="Board Summary: $MAKER_SUMMARY.\\n$DONE"
        [ "$szOp" = SUM ] || szExpected=$INTERRUPT_OUT
        aProblems=()
        WINEPATH=$szMakerPath expect_run "$szTop" "$szExpected" ./ZorvanExampleC.exe 7 "$szOp"
        verdict "$szName: the program runs 7 $szOp with the maker's ZORVAN.dll on the search path" \
            "${aProblems[@]}"
    done
    aProblems=()
    WINEPATH=$szMakerPath expect_run "$szTop/simulated" "Board Summary: $MAKER_SUMMARY.\\n$DONE" \
        '..\ZorvanExampleC.exe' 7 SUM
    verdict "$szName: run from simulated\\, the program takes the maker's ZORVAN.dll on the search path" \
        "${aProblems[@]}"
}
check_zip

# version_problems DIR EXIT LINE CALL...: runs ./ZorvanExampleC.exe
# --version in DIR, which holds it and a ZORVAN.dll, and prints, as the
# judge says, what differs from the case of exit code EXIT, standard output
# of the version line, the line that names DIR's ZORVAN.dll and LINE, and
# the calls CALL... of the simulated board's trace.
version_problems()
{
    local szDir=$1 nExit=$2 szLine=$3 szCases="$WORK_DIR/version-case" szPath szCall
    shift 3
    rm -rf "$szCases" && mkdir -p "$szCases" && cp "$SRC_DIR/tests/e2e/cases/usage.txt" "$szCases/"
    # A backslash is written \\ in the case format.
    szPath=$(winepath_of "$szDir/ZORVAN.dll")
    szPath=${szPath//\\/\\\\}
    {
        printf '%s\n' "test Version" "exit $nExit" "out ZorvanExampleC $VERSION\r\n" \
            "out Driver library: $szPath\r\n" "out $szLine\r\n"
        for szCall in "$@"; do
            echo "call $szCall"
        done
        echo end
    } >"$szCases/version.test"
    ZORVAN_SIM_TRACE=trace.txt run_exe "$szDir" ./ZorvanExampleC.exe --version
    echo "$?" >"$szDir/exit"
    case_problems "$szCases" version_Version "$szDir"
}
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
TEXT_QUERY="ZorvanGetErrorString nError=0 nSize=128"

# --version names the ZORVAN.dll that the program loads, by its path, and
# shows its text for status 0, opening no board: its one call into the
# DLL is that text's query (on 32-bit Windows two, the first measuring the
# calling convention). Without a DLL it prints the version and the line
# that says none was found, and ends with 127.
check_version()
{
    local szDir="$WORK_DIR/version" aProblems=()
    rm -rf "$szDir" && mkdir -p "$szDir/alone" && cp "$EXE" "$BUILD_DIR/bin/ZORVAN.dll" "$szDir"/ &&
        cp "$EXE" "$szDir/alone"/
    local aCalls=("$TEXT_QUERY")
    [ "$ARCH" != i686 ] || aCalls+=("$TEXT_QUERY")
    mapfile -t aProblems < <(version_problems "$szDir" 0 \
        "Driver's text for status 0: No error (simulated board, not a maker's library)" "${aCalls[@]}")
    verdict "--version names the ZORVAN.dll it loads and its text for status 0, and opens no board" \
        "${aProblems[@]}"

    local szCases="$WORK_DIR/version-alone"
    rm -rf "$szCases" && mkdir -p "$szCases" && cp "$SRC_DIR/tests/e2e/cases/usage.txt" "$szCases/"
    printf '%s\n' "test Alone" "exit 127" "out ZorvanExampleC $VERSION\r\n" \
        "err ${NO_DRIVER_LINE//\\/\\\\}" "calls none" "end" >"$szCases/version.test"
    run_exe "$szDir/alone" ./ZorvanExampleC.exe --version
    echo "$?" >"$szDir/alone/exit"
    mapfile -t aProblems < <(case_problems "$szCases" version_Alone "$szDir/alone")
    verdict "--version without a ZORVAN.dll prints the version, says that none was found and ends with 127" \
        "${aProblems[@]}"
}
check_version

# The zip's traced\ folder: the program's copy with the tracing
# ZORVAN.dll of the shape, which passes each call to the library that
# ZORVAN_TRACE_LIBRARY names, or else to the ZORVAN.dll that the system
# folders and PATH give, its own folder and the current one left out.
check_traced()
{
    local szTraced
    szTraced=$(find "$WORK_DIR/zip" -mindepth 2 -maxdepth 2 -type d -name traced)
    local szName="zip: traced\\"
    if [ ! -f "$szTraced/ZORVAN.dll" ]; then
        verdict "$szName holds the tracing ZORVAN.dll" "no $szTraced/ZORVAN.dll"
        return
    fi
    local aProblems=() szProblem
    szProblem=$(names_problem "the tracing ZORVAN.dll's exports" "$(exports_of "$szTraced/ZORVAN.dll")" \
        "$TRACER_NAMES")
    verdict "$szName the tracing ZORVAN.dll exports the 17 functions by their plain names and the tracing library's mark" \
        ${szProblem:+"$szProblem"}

    aProblems=()
    rm -f "$szTraced/trace.txt"
    ZORVAN_TRACE_FILE=trace.txt ZORVAN_TRACE_LIBRARY=$(winepath_of "$BUILD_DIR/bin/ZORVAN.dll") \
        expect_run "$szTraced" "$SUM_OUT" ./ZorvanExampleC.exe 7 SUM
    grep -q '^ZorvanGetBoardSummary(nHandle=1, szSummary=<buffer>, nSize=512) -> szSummary="Simulated QT720.*, nStatus=0 \[at ' \
        "$szTraced/trace.txt" || aProblems+=("trace: $(cat "$szTraced/trace.txt" 2>/dev/null)")
    verdict "$szName 7 SUM through the tracing library over the simulated board" "${aProblems[@]}"

    if [ -n "$MAKER_DIR" ]; then
        aProblems=()
        rm -f "$szTraced/trace.txt"
        mkdir -p "$WORK_DIR/zip/maker" && cp "$MAKER_DIR/ZORVAN.dll" "$WORK_DIR/zip/maker/"
        ZORVAN_TRACE_FILE=trace.txt WINEPATH=$(winepath_of "$WORK_DIR/zip/maker") \
            expect_run "$szTraced" "$INTERRUPT_OUT" ./ZorvanExampleC.exe 7 INTERRUPT
        grep -q '^ZorvanInitialize(nSlot=7) -> \*pnHandle=-2, nStatus=0 \[' "$szTraced/trace.txt" &&
            grep -q '^Callback(nArg1=.*) -> thread=[0-9]* \[at ' "$szTraced/trace.txt" ||
            aProblems+=("trace: $(head -c 2000 "$szTraced/trace.txt" 2>/dev/null)")
        verdict "$szName 7 INTERRUPT through the tracing library over the maker's DLL found on the search path" \
            "${aProblems[@]}"

        # The stand-in's summary asks its own ZorvanGetBoardType: the
        # trace holds the program's two calls alone.
        aProblems=()
        rm -f "$szTraced/trace.txt"
        ZORVAN_TRACE_FILE=trace.txt WINEPATH=$(winepath_of "$WORK_DIR/zip/maker") \
            expect_run "$szTraced" "Board Summary: $MAKER_SUMMARY.\\n$DONE" ./ZorvanExampleC.exe 7 SUM
        local szCalls
        szCalls=$(tr -d '\r' <"$szTraced/trace.txt" 2>/dev/null | grep -v -e '^# ' -e '^Callback(' | sed 's/(.*//' | tr '\n' ' ')
        [ "$szCalls" = "ZorvanInitialize ZorvanGetBoardSummary " ] || aProblems+=("traced calls: $szCalls")
        verdict "$szName 7 SUM over the maker's DLL traces the program's two calls alone" "${aProblems[@]}"
    fi

    # The comparison as the Windows page shows it, from the zip's folder:
    # the board's run through traced\ (the stand-in on the search path),
    # the same command line on a simulated QT720 at the slot, and
    # traced\ZorvanTraceCompare.exe over the two traces.
    if [ -n "$MAKER_DIR" ]; then
        aProblems=()
        local szTop nCompared
        szTop=$(dirname "$szTraced")
        rm -f "$szTop/board.txt" "$szTop/simulated.txt"
        ZORVAN_TRACE_FILE=board.txt WINEPATH=$(winepath_of "$WORK_DIR/zip/maker") \
            run_exe "$szTop" 'traced\ZorvanExampleC.exe' 7 DMA_READ 4096 ||
            aProblems+=("the board's run: exit code $?, $(cat "$szTop/stderr.txt")")
        ZORVAN_SIM_BOARDS=7=QT720 ZORVAN_SIM_STATE=none ZORVAN_SIM_TRACE=simulated.txt \
            run_exe "$szTop" 'simulated\ZorvanExampleC.exe' 7 DMA_READ 4096 ||
            aProblems+=("the simulated run: exit code $?, $(cat "$szTop/stderr.txt")")
        run_exe "$szTop" 'traced\ZorvanTraceCompare.exe' board.txt simulated.txt
        nCompared=$?
        [ "$nCompared" = 0 ] && grep -q '^The same 12 calls in the same order\.' "$szTop/stdout.bin" &&
            grep -q '^ *1  ZorvanInitialize(nSlot=7)' "$szTop/stdout.bin" ||
            aProblems+=("ZorvanTraceCompare.exe: exit code $nCompared, $(head -c 2000 "$szTop/stdout.bin" "$szTop/stderr.txt")")
        verdict "$szName ZorvanTraceCompare.exe puts a run over the maker's DLL beside the simulated board's" \
            "${aProblems[@]}"
    fi

    # Any tracing library is known by its mark and never taken for the
    # maker's: a copy named by ZORVAN_TRACE_LIBRARY, or another zip's
    # traced\ folder on PATH, which the search passes over. Without another
    # DLL each call answers the tracing library's status (exit code 156).
    local szOther="$WORK_DIR/zip/other-traced" szRow szWhy szCases="$WORK_DIR/traced-case"
    rm -rf "$szOther" "$szCases" && mkdir -p "$szOther" "$szCases" && cp "$szTraced/ZORVAN.dll" "$szOther/"
    cp "$SRC_DIR/tests/e2e/cases/usage.txt" "$szCases/"
    cp "$szTraced/ZORVAN.dll" "$WORK_DIR/zip/copy.dll"
    for szRow in copy path; do
        rm -f "$szTraced/traced.txt" "$szTraced/trace.txt"
        if [ "$szRow" = copy ]; then
            szWhy="cannot load \"$(winepath_of "$WORK_DIR/zip/copy.dll")\": it is a tracing library, not the maker's"
            ZORVAN_TRACE_FILE=traced.txt ZORVAN_TRACE_LIBRARY=$(winepath_of "$WORK_DIR/zip/copy.dll") \
                WINEDEBUG=-all,+relay run_exe "$szTraced" ./ZorvanExampleC.exe 7 SUM
        else
            szWhy="cannot load \"$(winepath_of "$szOther")\\ZORVAN.dll\": it is a tracing library, not the maker's"
            ZORVAN_TRACE_FILE=traced.txt WINEPATH=$(winepath_of "$szOther") \
                WINEDEBUG=-all,+relay run_exe "$szTraced" ./ZorvanExampleC.exe 7 SUM
        fi
        echo "$?" >"$szTraced/exit"
        printf '%s\n' "test Refused" "exit 156" "box $(case_text "Tracing library: $szWhy")" \
            "box Aborting the program..." "calls none" "end" >"$szCases/traced.test"
        mapfile -t aProblems < <(case_problems "$szCases" traced_Refused "$szTraced")
        tr -d '\r' <"$szTraced/traced.txt" | head -n 1 | grep -qxF "# ZORVAN tracing library: $szWhy; every call answers status -32100" ||
            aProblems+=("trace: $(cat "$szTraced/traced.txt" 2>/dev/null)")
        verdict "$szName a tracing library ($szRow) is refused as the maker's DLL: status -32100, exit code 156" \
            "${aProblems[@]}"
    done
    rm -f "$szTraced/exit" "$szTraced/traced.txt"

    # A trace that an earlier run left with a line cut short: the line is
    # ended and a line says so before this run's own.
    aProblems=()
    printf 'ZorvanWriteRegister(nHandle=1, nOffset=1012,' >"$szTraced/trace.txt"
    ZORVAN_TRACE_FILE=trace.txt ZORVAN_TRACE_LIBRARY=$(winepath_of "$BUILD_DIR/bin/ZORVAN.dll") \
        expect_run "$szTraced" "$SUM_OUT" ./ZorvanExampleC.exe 7 SUM
    local aLines=()
    mapfile -t aLines < <(tr -d '\r' <"$szTraced/trace.txt")
    [ "${aLines[0]:-}" = "ZorvanWriteRegister(nHandle=1, nOffset=1012," ] &&
        [ "${aLines[1]:-}" = "# ZORVAN tracing library: the line above was cut short: a write of an earlier run did not end" ] &&
        [[ ${aLines[2]:-} == "# ZORVAN tracing library: calls go to "* ]] ||
        aProblems+=("trace: $(head -c 2000 "$szTraced/trace.txt")")
    verdict "$szName a line cut short by an earlier run is ended and said so first" "${aProblems[@]}"

    # With no maker's DLL to be found, each call answers -32100 (exit
    # code 156), with the text saying so.
    aProblems=()
    rm -f "$szTraced/trace.txt"
    ZORVAN_TRACE_FILE=trace.txt WINEDEBUG=-all,+relay run_exe "$szTraced" ./ZorvanExampleC.exe 7 SUM
    local nExit=$?
    [ "$nExit" = 156 ] || aProblems+=("exit code $nExit, expected 156")
    grep -q 'MessageBoxA(.*"Tracing library: no ZORVAN.dll in the system folders or on PATH' \
        "$szTraced/stderr.txt" || aProblems+=("no box naming the missing ZORVAN.dll")
    grep -q '^# ZORVAN tracing library: no ZORVAN.dll' "$szTraced/trace.txt" ||
        aProblems+=("trace: $(cat "$szTraced/trace.txt" 2>/dev/null)")
    verdict "$szName without a maker's DLL every call answers the tracing library's status" "${aProblems[@]}"
}
check_traced

# The rate tool starts the gnuplot.exe of a folder on PATH, never the
# current folder's, as a child process with its script on standard input
# and its standard output thrown away; one that fails is named with its
# exit code and the last line of its message. The gnuplot.exe is a fake of
# the tests' own (FakeGnuplot.c), which keeps what it was given.
check_gnuplot()
{
    local szFake="$WORK_DIR/fake-gnuplot" szDir="$WORK_DIR/plot" aProblems=() nExit szErr
    local szName="gnuplot: ZorvanDmaRate.exe"
    mkdir -p "$szFake" "$szDir"
    if ! "$MINGW-gcc" -O2 -o "$szFake/gnuplot.exe" "$SRC_DIR/tests/wine/FakeGnuplot.c" \
        >"$szFake/build.log" 2>&1; then
        verdict "$szName: the fake gnuplot.exe builds" "$(cat "$szFake/build.log")"
        return
    fi
    local szPath
    szPath=$(winepath_of "$szFake")
    local aRun=("$RATE_EXE" 7 --min 64 --max 64 --repetitions 1 --plot "it's.png")
    WINEPATH=$szPath run_exe "$szDir" "${aRun[@]}"
    nExit=$?
    [ "$nExit" = 0 ] || aProblems+=("exit code $nExit")
    grep -qxF "set output 'it''s.png'" "$szDir/gnuplot-script.txt" 2>/dev/null &&
        grep -qx '64,write,[0-9.]*,[0-9]*' "$szDir/gnuplot-script.txt" ||
        aProblems+=("its script: $(head -c 600 "$szDir/gnuplot-script.txt" 2>/dev/null)")
    [ "$(tr -d '\r' <"$szDir/gnuplot-arguments.txt" 2>/dev/null)" = 0 ] ||
        aProblems+=("gnuplot.exe was given arguments")
    ! grep -q noise "$szDir/stdout.bin" || aProblems+=("gnuplot's standard output reached the tool's")
    [ ! -s "$szDir/stderr.txt" ] || aProblems+=("standard error: $(head -c 400 "$szDir/stderr.txt")")
    verdict "$szName runs the gnuplot.exe on PATH with its script on standard input" "${aProblems[@]}"

    aProblems=()
    FAKE_GNUPLOT_EXIT=3 WINEPATH=$szPath run_exe "$szDir" "${aRun[@]}"
    nExit=$?
    [ "$nExit" = 9 ] || aProblems+=("exit code $nExit, expected 9")
    szErr=$(tr -d '\r' <"$szDir/stderr.txt")
    [ "$szErr" = "ZorvanDmaRate: the plot \"it's.png\" was not made: gnuplot.exe ended with exit code 3: \"-\", line 9: something went wrong" ] ||
        aProblems+=("standard error: $(head -c 400 <<<"$szErr")")
    verdict "$szName tells a gnuplot.exe that fails and ends with 9" "${aProblems[@]}"

    aProblems=()
    cp "$szFake/gnuplot.exe" "$szDir/" && rm -f "$szDir"/gnuplot-*.txt
    run_exe "$szDir" "${aRun[@]}"
    nExit=$?
    [ "$nExit" = 9 ] || aProblems+=("exit code $nExit, expected 9")
    grep -q 'gnuplot.exe was not found on PATH' "$szDir/stderr.txt" ||
        aProblems+=("standard error: $(head -c 400 "$szDir/stderr.txt")")
    [ ! -f "$szDir/gnuplot-script.txt" ] || aProblems+=("the current folder's gnuplot.exe ran")
    verdict "$szName never runs the current folder's gnuplot.exe" "${aProblems[@]}"
}
check_gnuplot

# 32-bit Windows: a ZORVAN.dll of the other calling convention is told at
# the program's first driver call, ZorvanInitialize itself. One box names
# the program's convention, the DLL's and the zip to use, the exit code is
# 8, nothing reaches standard output, and the DLL's trace holds that one
# call (the measuring adds none). The other convention's DLL is the
# simulated board built for it, in a folder of its own.
check_convention_pairs()
{
    [ "$ARCH" = i686 ] || return 0
    local szOtherCall=__stdcall szOwn=__cdecl szDll=__stdcall szZip=win32-stdcall
    [ -z "$CALL" ] || szOtherCall="" szOwn=__stdcall szDll=__cdecl szZip=win32
    local szOtherDir="$BUILD_ROOT/$SHAPE-other-call" szVersion
    szVersion=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
    local szName="the $szOwn program with a $szDll ZORVAN.dll"
    mkdir -p "$szOtherDir"
    if ! { cmake --fresh -S "$SRC_DIR" -B "$szOtherDir" -DZORVAN_BUILD_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DZORVAN_CALL="$szOtherCall" &&
        cmake --build "$szOtherDir" --target ZORVAN --parallel "${ZORVAN_WINE_JOBS:-5}"; } \
        >"$szOtherDir/build.log" 2>&1; then
        verdict "$szName: the $szDll simulated ZORVAN.dll builds" "$(tail -n 20 "$szOtherDir/build.log")"
        return
    fi
    # The case of every operation, in the case format.
    local szCases="$WORK_DIR/pair-case"
    mkdir -p "$szCases" && cp "$SRC_DIR/tests/e2e/cases/usage.txt" "$szCases/"
    printf '%s\n' "test OtherConvention" "exit 8" \
        "box ZORVAN.dll has $szDll functions, but this program was built for $szOwn ones: use the program of the 32-bit $szDll zip, ZorvanExampleC-$szVersion-$szZip.zip." \
        "call ZorvanInitialize nSlot=7 nStatus=0" "end" >"$szCases/pair.test"
    local szOp szDir aProblems
    local -a aArgs
    # Every operation of the program, and the rate tool's sweep.
    for szOp in "READ_REG 0x3F4" "READ_MEM 0" "WRITE_REG 0x3F4" "WRITE_MEM 0" SUM INTERRUPT \
        "DMA_READ 4096" "DMA_WRITE 4096" "LOAD_VOLATILE ZORVANExample-Tutorial.svf" "IOBANKBYPASS 5" \
        "--max 4K"; do
        read -r -a aArgs <<<"$szOp"
        local szProgram=ZorvanExampleC
        [[ $szOp != --* ]] || szProgram=ZorvanDmaRate
        szDir="$WORK_DIR/pair"
        rm -rf "$szDir" && mkdir -p "$szDir" &&
            cp "$BUILD_DIR/bin/$szProgram.exe" "$szOtherDir/bin/ZORVAN.dll" "$WORK_DIR"/*.svf "$szDir"/
        ZORVAN_SIM_TRACE=trace.txt WINEDEBUG=-all,+relay run_exe "$szDir" "./$szProgram.exe" 7 "${aArgs[@]}"
        echo "$?" >"$szDir/exit"
        mapfile -t aProblems < <(case_problems "$szCases" pair_OtherConvention "$szDir")
        verdict "$szName: $szProgram 7 $szOp shows the box about the calling convention and ends with 8" \
            "${aProblems[@]}"
    done

    # --version tells it by its first call, the text query, in a line.
    rm -rf "$szDir" && mkdir -p "$szDir" && cp "$EXE" "$szOtherDir/bin/ZORVAN.dll" "$szDir"/
    mapfile -t aProblems < <(version_problems "$szDir" 8 \
        "ZORVAN.dll has $szDll functions, but this program was built for $szOwn ones: use the program of the 32-bit $szDll zip, ZorvanExampleC-$szVersion-$szZip.zip." \
        "$TEXT_QUERY")
    verdict "$szName: --version says which convention the DLL has, in a line, and ends with 8" \
        "${aProblems[@]}"

    # The tracing DLL of this shape in front of the other convention's
    # DLL: it measures that DLL at the program's ZorvanInitialize and then
    # answers every call with its own status, whose text names both
    # conventions and the zip to use (exit code 156); the DLL behind it
    # gets that one call, and the trace says so first.
    local szWhy="ZORVAN.dll has $szDll functions, this one $szOwn: use traced\\ of ZorvanExampleC-$szVersion-$szZip.zip"
    printf '%s\n' "test TracedOtherConvention" "exit 156" "box $(case_text "Tracing library: $szWhy")" \
        "box Aborting the program..." "call ZorvanInitialize nSlot=7 nStatus=0" "end" >"$szCases/traced.test"
    szName="the $szOwn tracing DLL in front of a $szDll ZORVAN.dll"
    local aTraced
    for szOp in "READ_REG 0x3F4" "WRITE_MEM 0" SUM INTERRUPT "DMA_READ 4096" \
        "LOAD_VOLATILE ZORVANExample-Tutorial.svf" "IOBANKBYPASS 5"; do
        read -r -a aArgs <<<"$szOp"
        szDir="$WORK_DIR/pair"
        rm -rf "$szDir" && mkdir -p "$szDir/maker" &&
            cp "$BUILD_DIR/bin/traced/ZorvanExampleC.exe" "$BUILD_DIR/bin/traced/ZORVAN.dll" "$WORK_DIR"/*.svf "$szDir"/ &&
            cp "$szOtherDir/bin/ZORVAN.dll" "$szDir/maker/"
        ZORVAN_SIM_TRACE=trace.txt ZORVAN_TRACE_FILE=traced.txt \
            ZORVAN_TRACE_LIBRARY=$(winepath_of "$szDir/maker/ZORVAN.dll") \
            WINEDEBUG=-all,+relay run_exe "$szDir" ./ZorvanExampleC.exe 7 "${aArgs[@]}"
        echo "$?" >"$szDir/exit"
        mapfile -t aProblems < <(case_problems "$szCases" traced_TracedOtherConvention "$szDir")
        aTraced=()
        [ -f "$szDir/traced.txt" ] && mapfile -t aTraced < <(tr -d '\r' <"$szDir/traced.txt")
        [[ ${aTraced[0]:-} == "# ZORVAN tracing library: calls go to "* ]] &&
            [ "${aTraced[1]:-}" = "# ZORVAN tracing library: $szWhy; every call answers status -32100" ] &&
            [[ ${aTraced[2]:-} == "ZorvanInitialize(nSlot=7) -> nStatus=-32100 [at "*", answered by the tracing library]" ]] ||
            aProblems+=("trace: $(head -c 2000 "$szDir/traced.txt" 2>/dev/null)")
        verdict "$szName: 7 $szOp answers the tracing library's status naming both conventions, exit code 156" \
            "${aProblems[@]}"
    done
}
check_convention_pairs

# cmake --install splits bin/ the same way: no ZORVAN.dll beside the
# program, the simulated board beside a copy of it in bin/simulated/, the
# tracing library beside another in bin/traced/.
check_install()
{
    local szPrefix="$WORK_DIR/install" aProblems=() szFile
    if ! cmake --install "$BUILD_DIR" --prefix "$szPrefix" >"$BUILD_DIR/install.log" 2>&1; then
        verdict "install: cmake --install" "$(cat "$BUILD_DIR/install.log")"
        return
    fi
    for szFile in bin/ZorvanExampleC.exe bin/ZorvanDmaRate.exe bin/simulated/ZorvanExampleC.exe \
        bin/simulated/ZorvanDmaRate.exe bin/simulated/ZORVAN.dll bin/simulated/ZorvanSimChassis.exe \
        bin/traced/ZorvanExampleC.exe bin/traced/ZORVAN.dll \
        share/ZorvanExampleC/simulated/samples/ZORVANExample-Tutorial.svf; do
        [ -f "$szPrefix/$szFile" ] || aProblems+=("no $szFile")
    done
    szFile=$(cd "$szPrefix" && find . -iname zorvan.dll ! -path ./bin/simulated/ZORVAN.dll \
        ! -path ./bin/traced/ZORVAN.dll)
    [ -z "$szFile" ] || aProblems+=("a ZORVAN.dll outside bin/simulated/ and bin/traced/: $szFile")
    szFile=$(cd "$szPrefix" && grep -rlF "Not a real FPGA bitstream" . |
        grep -v '^\./share/ZorvanExampleC/simulated/samples/')
    [ -z "$szFile" ] || aProblems+=("the simulated board's samples outside its folder: $szFile")
    verdict "install: bin/ZorvanExampleC.exe without ZORVAN.dll, the simulated board in bin/simulated/ and its samples in share/ZorvanExampleC/simulated/samples/, the tracing library in bin/traced/" \
        "${aProblems[@]}"
}
check_install

# Wine's server stays a few seconds after the last program; let it go
# before this script's caller reads on.
WINESERVER=$(command -v wineserver || true)
[ -z "$WINESERVER" ] || timeout 60 "$WINESERVER" -w

echo "cases: $nCasesPassed passed, $nCasesFailed failed; checks: $nPassed passed, $nFailed failed"
[ "$nCasesFailed" = 0 ] && [ "$nFailed" = 0 ]
