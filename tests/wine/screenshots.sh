#!/usr/bin/env bash
# screenshots.sh - pictures of the program's real Windows message boxes:
# runs the 64-bit Windows build under Wine on a virtual X screen (Xvfb),
# so that Wine draws each box with its title bar, and captures the box.
# Run by hand when the boxes change; the pictures go into docs/windows.md.
#
#   tests/wine/screenshots.sh [build-dir [out-dir]]
#       (defaults: build-win/win64, as run-wine-tests.sh builds it, and
#       docs/screenshots)
#
# Debian packages: xvfb, imagemagick (import, convert), wine64 and the
# mingw-w64 compiler. Writes usage-box.png (the program run without
# arguments) and failing-status-box.png (a checked driver call failing
# with status -7, the first of its two boxes).
set -euo pipefail

SRC_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${1:-$SRC_DIR/build-win/win64}
OUT_DIR=${2:-$SRC_DIR/docs/screenshots}
for tool in Xvfb import convert; do
    command -v "$tool" >/dev/null || {
        echo "$tool not found (Debian: apt-get install xvfb imagemagick)" >&2
        exit 1
    }
done
WINE=${WINE:-$(command -v wine64 || command -v wine)} || {
    echo "wine not found (Debian: apt-get install wine64)" >&2
    exit 1
}

if [ ! -f "$BUILD_DIR/bin/ZorvanExampleC.exe" ]; then
    cmake -S "$SRC_DIR" -B "$BUILD_DIR" -DZORVAN_BUILD_TESTS=OFF \
        -DCMAKE_TOOLCHAIN_FILE="$SRC_DIR/cmake/mingw-w64-x86_64.cmake"
    cmake --build "$BUILD_DIR" --parallel 5
fi
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
mkdir -p "$OUT_DIR"
OUT_DIR=$(cd "$OUT_DIR" && pwd)

WORK_DIR=$(mktemp -d)
XVFB_PID=""
cleanup()
{
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK_DIR"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK_DIR/display" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 50); do
    [ -s "$WORK_DIR/display" ] && break
    sleep 0.1
done
DISPLAY=":$(cat "$WORK_DIR/display")"
export DISPLAY

# A prefix of its own, in the build folder: the test runner's prefixes are
# made without a display.
WINEPREFIX="$BUILD_DIR/wineprefix-screenshots"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX (the first start is slow)"
    timeout 600 "$WINE" wineboot.exe --init >/dev/null 2>&1
fi

cp "$BUILD_DIR"/bin/ZorvanExampleC.exe "$BUILD_DIR"/bin/ZORVAN.dll "$WORK_DIR"/

# shoot NAME [VAR=VALUE...] -- ARGS...: runs the program in Wine's virtual
# desktop (where Wine draws the title bars itself), waits until the screen
# holds a box and stays still, and writes the box, cut from the empty
# desktop around it, as OUT_DIR/NAME.png.
shoot()
{
    local szName=$1
    shift
    local aEnv=()
    while [ "$1" != -- ]; do
        aEnv+=("$1")
        shift
    done
    shift
    (cd "$WORK_DIR" && exec env "${aEnv[@]}" "$WINE" explorer /desktop=ZorvanShots,1024x768 \
        ZorvanExampleC.exe "$@" >/dev/null 2>&1) &
    local nPid=$! szLast="" szNow="" szSize
    for _ in $(seq 1 60); do
        sleep 0.5
        import -window root "$WORK_DIR/screen.png"
        szSize=$(convert "$WORK_DIR/screen.png" -trim -format '%wx%h' info: 2>/dev/null)
        szNow=$(convert "$WORK_DIR/screen.png" -format '%#' info:)
        [ "${szSize%x*}" -gt 100 ] && [ "$szNow" = "$szLast" ] && break
        szLast=$szNow
    done
    kill "$nPid" 2>/dev/null || true
    "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
    wait "$nPid" 2>/dev/null || true
    [ "$szNow" = "$szLast" ] || {
        echo "no steady box on the screen for $szName" >&2
        return 1
    }
    # Few grey levels keep the file small; no time stamps, so that the same
    # box gives the same file.
    convert "$WORK_DIR/screen.png" -trim +repage -colorspace Gray -colors 16 -strip \
        -define png:exclude-chunks=date,time "PNG8:$OUT_DIR/$szName.png"
    echo "$OUT_DIR/$szName.png: $(convert "$OUT_DIR/$szName.png" -format '%wx%h' info:)," \
        "$(wc -c <"$OUT_DIR/$szName.png") bytes"
}

shoot usage-box --
shoot failing-status-box ZORVAN_SIM_FAIL=ZorvanGetBoardSummary:1:-7 -- 7 SUM
