#!/usr/bin/env bash
# run-wine-tests.sh - cross-builds the Windows program and the simulated
# ZORVAN.dll, then runs end-to-end cases against them under Wine: the exit
# code, the exact bytes of standard output, the message boxes shown and
# the driver calls made (the simulated board's trace).
#
#   tests/wine/run-wine-tests.sh [build-dir]        (default: build-win)
#
# Prints one line per case and a closing "N passed, M failed"; exits
# non-zero when a case fails or the build or Wine cannot start.
#
# Wine gets its own prefix in the build folder (created on first use,
# which takes a while), no display (a message box then returns at once, so
# nothing waits for an operator) and no debug output but its relay trace of
# MessageBeep and MessageBoxA, from which the boxes are read.
set -uo pipefail

SRC_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${1:-$SRC_DIR/build-win}
mkdir -p "$BUILD_DIR" && BUILD_DIR=$(cd "$BUILD_DIR" && pwd)

# --- build ---------------------------------------------------------------
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$SRC_DIR" -B "$BUILD_DIR" -DZORVAN_BUILD_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$SRC_DIR/cmake/mingw-w64-x86_64.cmake" || exit 1
fi
cmake --build "$BUILD_DIR" --parallel || exit 1
EXE="$BUILD_DIR/bin/ZorvanExampleC.exe"

# --- Wine ----------------------------------------------------------------
WINE=${WINE:-$(command -v wine64 || command -v wine || true)}
if [ -z "$WINE" ]; then
    echo "wine64 not found (Debian: apt-get install wine64)" >&2
    exit 1
fi
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko download offers while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX (the first start is slow)"
    if ! timeout 600 "$WINE" wineboot.exe --init >/dev/null 2>&1; then
        echo "wineboot failed or timed out" >&2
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
# A case: begin NAME EXIT_CODE, then what it expects, then run ARGS.
#   out FORMAT   standard output, exactly, as printf %b writes FORMAT
#                (none: empty)
#   trace        the driver calls, one per line, from standard input
#                (none: the program must call no driver function)
#   box TEXT     one message box, in order: TEXT is the start of its text
#                as Wine's relay trace prints it (\r\n written as such);
#                owner none, type MB_OK, title "Zorvan example program",
#                after a MessageBeep(MB_OK) (none: no box, no beep)
#   env_var VAR=VALUE  for the run
# Exit codes: Wine hands the Unix parent the low 8 bits of the Windows
# exit code, so status -7 reads 249 here as on Linux.
nPassed=0
nFailed=0

begin()
{
    CASE_NAME=$1
    CASE_EXIT=$2
    CASE_OUT=""
    CASE_TRACE=""
    CASE_HAS_TRACE=0
    CASE_BOXES=()
    CASE_ENV=()
}
out()
{
    CASE_OUT=$1
}
trace()
{
    CASE_TRACE=$(cat)
    CASE_HAS_TRACE=1
}
box()
{
    CASE_BOXES+=("$1")
}
env_var()
{
    CASE_ENV+=("$1")
}

run()
{
    local szDir="$WORK_DIR/run"
    rm -rf "$szDir" && mkdir -p "$szDir" && cp "$WORK_DIR"/*.svf "$WORK_DIR"/*.rpd "$szDir"/ 2>/dev/null
    (
        cd "$szDir" &&
            env "${CASE_ENV[@]}" ZORVAN_SIM_TRACE=trace.txt WINEDEBUG=-all,+relay \
                timeout 120 "$WINE" "$EXE" "$@" >stdout.bin 2>stderr.txt
    )
    local nExit=$?
    local aProblems=()

    [ "$nExit" = "$CASE_EXIT" ] || aProblems+=("exit code $nExit, expected $CASE_EXIT")

    printf '%b' "$CASE_OUT" >"$szDir/expected.bin"
    if ! cmp -s "$szDir/expected.bin" "$szDir/stdout.bin"; then
        aProblems+=("standard output differs (sed -n l):
$(diff <(sed -n l "$szDir/expected.bin") <(sed -n l "$szDir/stdout.bin") | sed 's/^/    /')")
    fi

    # The library writes its trace through a text-mode stream.
    local szTrace=""
    [ -f "$szDir/trace.txt" ] && szTrace=$(tr -d '\r' <"$szDir/trace.txt")
    if [ "$CASE_HAS_TRACE" = 0 ] && [ -n "$szTrace" ]; then
        aProblems+=("driver calls made, expected none:
$szTrace")
    elif [ "$CASE_HAS_TRACE" = 1 ] && [ "$szTrace" != "$CASE_TRACE" ]; then
        aProblems+=("driver calls differ:
$(diff <(echo "$CASE_TRACE") <(echo "$szTrace") | sed 's/^/    /')")
    fi

    local szBoxProblem
    szBoxProblem=$(check_boxes "$szDir/stderr.txt")
    [ -z "$szBoxProblem" ] || aProblems+=("$szBoxProblem")

    if [ "${#aProblems[@]}" = 0 ]; then
        echo "PASS  $CASE_NAME"
        nPassed=$((nPassed + 1))
    else
        echo "FAIL  $CASE_NAME"
        printf '  %s\n' "${aProblems[@]}"
        nFailed=$((nFailed + 1))
    fi
}

# Reads the boxes and beeps from Wine's relay lines
#   Call user32.MessageBeep(00000000) ret=...
#   Call user32.MessageBoxA(00000000,<ptr> "text"...,<ptr> "title",00000000) ret=...
# and prints what does not match the case, or nothing.
check_boxes()
{
    local szStderr=$1
    local nBeeps
    nBeeps=$(grep -c 'Call user32\.MessageBeep(00000000)' "$szStderr")
    local aBoxes=()
    mapfile -t aBoxes < <(grep -o 'Call user32\.MessageBoxA(.*' "$szStderr")
    if [ "${#aBoxes[@]}" != "${#CASE_BOXES[@]}" ] || [ "$nBeeps" != "${#CASE_BOXES[@]}" ]; then
        echo "${#aBoxes[@]} boxes after $nBeeps beeps of type MB_OK, expected ${#CASE_BOXES[@]} of each"
        printf '    %s\n' "${aBoxes[@]}"
        return
    fi
    local i
    for i in "${!aBoxes[@]}"; do
        local szBox=${aBoxes[$i]}
        local szHead='Call user32.MessageBoxA(00000000,'
        local szTail='"(\.\.\.)?,[0-9a-f]+ "Zorvan example program",00000000\) '
        if [[ $szBox != "$szHead"* ]] || ! [[ $szBox =~ $szTail ]]; then
            echo "box $((i + 1)) is not owner-less, MB_OK and titled \"Zorvan example program\": $szBox"
        elif [[ $szBox != "$szHead"*" \"${CASE_BOXES[$i]}"* ]]; then
            echo "box $((i + 1)) text differs: expected it to start with \"${CASE_BOXES[$i]}\": $szBox"
        fi
    done
}

# Expected driver calls of the DMA tests for a byte count.
dma_trace()
{
    local szKind=$1 nBytes=$2
    local nWords=$((nBytes / 4))
    local szWr="ZorvanWriteRegister(nHandle=1, nOffset"
    echo "ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0"
    echo "ZorvanGetBoardType(nHandle=1) -> *pnBoardType=3, nStatus=0"
    if [ "$szKind" = READ ]; then
        echo "$szWr=1012, *pdwData=4, nSize=4) -> nStatus=0"
        echo "ZorvanWrite(nHandle=1, nSpace=2, nOffset=0, padwData=<buffer>, nWidth=4, nCount=$nWords) -> nStatus=0"
        echo "ZorvanRead(nHandle=1, nSpace=2, nOffset=0, padwData=<buffer>, nWidth=4, nCount=$nWords) -> nStatus=0"
        echo "$szWr=1012, *pdwData=0, nSize=4) -> nStatus=0"
    fi
    echo "$szWr=1008, *pdwData=0, nSize=4) -> nStatus=0"
    echo "$szWr=1012, *pdwData=1, nSize=4) -> nStatus=0"
    echo "$szWr=1016, *pdwData=$nBytes, nSize=4) -> nStatus=0"
    if [ "$szKind" = READ ]; then
        echo "$szWr=1012, *pdwData=2, nSize=4) -> nStatus=0"
        echo "ZorvanDmaTransfer(nHandle=1, nDirection=0, padwData=<buffer>, nWidth=4, nCount=$nWords, nReserved1=0, nReserved2=0) -> nStatus=0"
    else
        echo "ZorvanDmaTransfer(nHandle=1, nDirection=1, padwData=<buffer>, nWidth=4, nCount=$nWords, nReserved1=0, nReserved2=0) -> nStatus=0"
        echo "$szWr=1012, *pdwData=4, nSize=4) -> nStatus=0"
        echo "ZorvanRead(nHandle=1, nSpace=2, nOffset=0, padwData=<buffer>, nWidth=4, nCount=$nWords) -> nStatus=0"
    fi
    echo "$szWr=1012, *pdwData=0, nSize=4) -> nStatus=0"
}

# Every Windows DLL the program and the library import must come with
# Windows itself, or be ZORVAN.dll: the folder is copied as it is.
check_imports()
{
    local szObjdump
    szObjdump=$(command -v x86_64-w64-mingw32-objdump) || {
        echo "SKIP  imports (x86_64-w64-mingw32-objdump not found)"
        return
    }
    local szExtra
    szExtra=$("$szObjdump" -p "$EXE" "$BUILD_DIR/bin/ZORVAN.dll" | sed -n 's/^\s*DLL Name: //p' |
        grep -v -i -x -E 'kernel32\.dll|msvcrt\.dll|user32\.dll|zorvan\.dll' | sort -u)
    local nLibImports
    nLibImports=$("$szObjdump" -p "$EXE" | grep -c -x -E '\s*DLL Name: ZORVAN\.dll')
    if [ -z "$szExtra" ] && [ "$nLibImports" = 1 ]; then
        echo "PASS  imports: Windows' own DLLs and ZORVAN.dll only"
        nPassed=$((nPassed + 1))
    else
        echo "FAIL  imports: ZORVAN.dll imported $nLibImports times; other DLLs: ${szExtra:-none}"
        nFailed=$((nFailed + 1))
    fi
}

USAGE_START='This example shows how to use the QT410/QT720/e:\r\nUsage:\r\nZorvanExampleC <slot|address> <operation> <[parameter]>\r\n'
DONE='FPGA Done (Status=0)\r\n'

check_imports

begin "SUM on slot 7" 0
out "Board Summary: QT720 (type 3) in slot 7, serial ZQ720-0007, 1024 MiB memory, no configuration loaded, I/O bank bypass 0x00.\n$DONE"
trace <<'EOF'
ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0
ZorvanGetBoardSummary(nHandle=1, szSummary=<buffer>, nSize=512) -> szSummary="QT720 (type 3) in slot 7, serial ZQ720-0007, 1024 MiB memory, no configuration loaded, I/O bank bypass 0x00", nStatus=0
EOF
run 7 SUM

begin "READ_REG 16, the slot in hexadecimal" 0
out "$DONE"
trace <<'EOF'
ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0
ZorvanReadRegister(nHandle=1, nOffset=16, nSize=4) -> *pdwData=0, nStatus=0
EOF
run 0x7 read_reg 16

begin "WRITE_REG 1020 writes the word 0" 0
out "$DONE"
trace <<'EOF'
ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0
ZorvanWriteRegister(nHandle=1, nOffset=1020, *pdwData=0, nSize=4) -> nStatus=0
EOF
run 7 WRITE_REG 1020

for nBytes in 64 1048576; do
    for szKind in READ WRITE; do
        begin "DMA_$szKind $nBytes" 0
        out "$DONE"
        trace < <(dma_trace "$szKind" "$nBytes")
        run 7 "DMA_$szKind" "$nBytes"
    done
done

begin "DMA_WRITE 64 with word 5 corrupted" 2
env_var ZORVAN_SIM_CORRUPT_WORD=5
out "Compare Failed: dw=5, padwDataWr[dw]=5, padwDataRd[dw]=4294967290\r\n$DONE"
trace < <(dma_trace WRITE 64)
run 7 DMA_WRITE 64

begin "DMA_READ 1 MiB with the last word corrupted" 2
env_var ZORVAN_SIM_CORRUPT_WORD=262143
out "Compare Failed: dw=262143, padwDataWr[dw]=262143, padwDataRd[dw]=4294705152\r\n$DONE"
trace < <(dma_trace READ 1048576)
run 7 DMA_READ 1048576

begin "IOBANKBYPASS 5 on slot 1" 0
out "$DONE"
trace <<'EOF'
ZorvanInitialize(nSlot=1) -> *pnHandle=1, nStatus=0
ZorvanGetBoardType(nHandle=1) -> *pnBoardType=1, nStatus=0
ZorvanSetExpansionBoardBypass(nHandle=1, nValue=5) -> nStatus=0
EOF
run 1 IOBANKBYPASS 5

# Each of the five pulses is counted by the callback and by the wait.
begin "INTERRUPT on slot 7" 0
out "$(for i in $(seq 1 10); do printf 'Interrupt received #%d\\r\\n' "$i"; done)$DONE"
trace < <(
    echo "ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0"
    echo "ZorvanGetBoardType(nHandle=1) -> *pnBoardType=3, nStatus=0"
    echo "ZorvanSetEvent(nHandle=1, nEvent=1, nEnable=1, pfnCallback=<function>, nParam=111) -> nStatus=0"
    szPulseWrite="ZorvanWrite(nHandle=1, nSpace=1, nOffset=1004, padwData=<buffer>, nWidth=4, nCount=1) -> nStatus=0"
    for _ in 1 2 3 4 5; do
        printf '%s\n%s\n' "$szPulseWrite" "$szPulseWrite"
        echo "ZorvanWaitOnEvent(nHandle=1, nEvent=1, nTimeout=1000) -> nStatus=0"
    done
    echo "ZorvanSetEvent(nHandle=1, nEvent=1, nEnable=0, pfnCallback=NULL, nParam=0) -> nStatus=0"
)
run 7 INTERRUPT

# The first query's answer is not shown.
begin "LOAD_VOLATILE reaching 100 on the third query" 0
env_var ZORVAN_SIM_LOAD_SCRIPT=10,40,100
out "FPGA Loading in progress, 40 Percent Complete\r\nFPGA Loading in progress, 100 Percent Complete\r\n$DONE"
trace <<'EOF'
ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0
ZorvanLoad(nHandle=1, nTarget=0, szFileName="ZORVANExample-Tutorial.svf", nMode=1) -> nStatus=0
ZorvanLoadStatus(nHandle=1) -> *pnPercent=10, nStatus=0
ZorvanLoadStatus(nHandle=1) -> *pnPercent=40, nStatus=0
ZorvanLoadStatus(nHandle=1) -> *pnPercent=100, nStatus=0
EOF
run 7 LOAD_VOLATILE ZORVANExample-Tutorial.svf

begin "DMA_WRITE on a board reporting type 1" 3
env_var ZORVAN_SIM_BOARD_TYPE=1
trace <<'EOF'
ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0
ZorvanGetBoardType(nHandle=1) -> *pnBoardType=1, nStatus=0
EOF
box 'DMA_WRITE is not supported by this board (board type 1); it needs board type 3 or 4.'
run 7 DMA_WRITE 64

begin "no arguments: usage" 1
box "$USAGE_START"
run

begin "unknown keyword: its box, then the usage, after the board is opened" 1
trace <<'EOF'
ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0
EOF
box 'Unknown operation '
box "$USAGE_START"
run 7 DAM_READ 64

begin "checked call fails: driver text, abort, exit code from status -7" 249
env_var ZORVAN_SIM_FAIL=ZorvanGetBoardSummary:1:-7
trace <<'EOF'
ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0
ZorvanGetBoardSummary(nHandle=1, szSummary=<buffer>, nSize=512) -> nStatus=-7
ZorvanGetErrorString(nError=-7, szError=<buffer>, nSize=128) -> szError="ZorvanGetBoardSummary: failure injected by ZORVAN_SIM_FAIL (status -7)", nStatus=0
EOF
box 'ZorvanGetBoardSummary: failure injected by ZORVAN_SIM_FAIL (status -7)"'
box 'Aborting the program..."'
run 7 SUM

begin "unchecked call fails: closing line and exit code show status -7" 249
env_var ZORVAN_SIM_FAIL=ZorvanReadRegister:1:-7
out 'FPGA Done (Status=-7)\r\n'
trace <<'EOF'
ZorvanInitialize(nSlot=7) -> *pnHandle=1, nStatus=0
ZorvanReadRegister(nHandle=1, nOffset=16, nSize=4) -> nStatus=-7
EOF
run 7 READ_REG 16

# The zip that cpack makes is the folder a user copies to Windows: it
# must run as unpacked, with the simulated DLL beside the program.
check_zip()
{
    local szZipDir="$WORK_DIR/zip"
    mkdir -p "$szZipDir"
    local szZip
    if ! (cd "$BUILD_DIR" && cpack >"$szZipDir/cpack.log" 2>&1); then
        echo "FAIL  zip: cpack failed"
        sed 's/^/    /' "$szZipDir/cpack.log"
        nFailed=$((nFailed + 1))
        return
    fi
    szZip="$BUILD_DIR/ZorvanExampleC-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' \
        "$BUILD_DIR/CMakeCache.txt")-win64.zip"
    (cd "$szZipDir" && cmake -E tar xf "$szZip")
    local szFolder
    szFolder=$(find "$szZipDir" -mindepth 1 -maxdepth 1 -type d)
    local nExit
    (cd "$szFolder" && timeout 120 "$WINE" ./ZorvanExampleC.exe 7 SUM >"$szZipDir/stdout.bin" 2>/dev/null)
    nExit=$?
    if [ "$nExit" = 0 ] && [ -f "$szFolder/ZORVAN.dll" ] && [ -f "$szFolder/README.md" ] &&
        tail -c 22 "$szZipDir/stdout.bin" | cmp -s - <(printf '%b' "$DONE"); then
        echo "PASS  zip: $(basename "$szZip") unpacks to one folder that runs 7 SUM"
        nPassed=$((nPassed + 1))
    else
        echo "FAIL  zip: $(basename "$szZip") as unpacked: exit code $nExit; contents:"
        (cd "$szZipDir" && find . -type f | sed 's/^/    /')
        nFailed=$((nFailed + 1))
    fi
}
check_zip

# Wine's server stays a few seconds after the last program; let it go
# before this script's caller reads on.
WINESERVER=$(command -v wineserver || true)
[ -z "$WINESERVER" ] || timeout 60 "$WINESERVER" -w

echo "$nPassed passed, $nFailed failed"
[ "$nFailed" = 0 ]
