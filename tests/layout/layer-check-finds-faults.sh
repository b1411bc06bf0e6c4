#!/usr/bin/env bash
# layer-check-finds-faults.sh PERL - check-include-layers.pl on a small
# tree of four folders in three layers, drawn on a page as sim/README.md
# draws the simulated board's: it passes while every include runs down,
# and names each planted include that runs up or sideways.
set -uo pipefail
PERL=$1
CHECK="$(dirname "$0")/check-include-layers.pl"
. "$(dirname "$0")/fixture.sh"

mkdir -p "$TREE/top" "$TREE/left" "$TREE/right" "$TREE/bottom"
printf '# Layers\n\n```layers\ntop/\nleft/ -- right/\nbottom/\n```\n' >"$TREE/README.md"
printf '#include "Left.h"\n#include "Right.h"\n#include "Bottom.h"\n#include <stdio.h>\n' \
    >"$TREE/top/Top.cpp"
printf '#include "Left.h"\n#include "Bottom.h"\n#include "Elsewhere.h"\n' >"$TREE/left/Left.cpp"
touch "$TREE/left/Left.h" "$TREE/right/Right.h" "$TREE/bottom/Bottom.h" "$TREE/top/Top.h"
printf '#include "Bottom.h"\n' >"$TREE/bottom/Bottom.cpp"
cp "$TREE/left/Left.cpp" "$TREE/left.clean"
cp "$TREE/bottom/Bottom.cpp" "$TREE/bottom.clean"

check()
{
    expect "$1" "$2" "$3" "$PERL" "$CHECK" "$TREE"
}

check "every include runs down" 0 \
    "7 files of $TREE include only their own folders' headers and those below: top/ over left/ right/ over bottom/"

# Each planted include in turn, the files clean before it.
plant()
{
    cp "$TREE/left.clean" "$TREE/left/Left.cpp"
    cp "$TREE/bottom.clean" "$TREE/bottom/Bottom.cpp"
    printf '%s\n' "$3" >>"$TREE/$2"
    check "$1" 1 "$4"
}
plant "up one layer" bottom/Bottom.cpp '#include "Left.h"' \
    "$TREE/bottom/Bottom.cpp:2: includes left/Left.h, of a layer above"
plant "up two layers, by a path" bottom/Bottom.cpp '#include "../top/Top.h"' \
    "$TREE/bottom/Bottom.cpp:2: includes top/Top.h, of a layer above"
plant "sideways" left/Left.cpp '  #  include "Right.h"' \
    "$TREE/left/Left.cpp:4: includes right/Right.h, of the same layer"

# Layers drawn on another page, a folder lying deeper: an include from
# the deeper folder up to its parent's layer is named.
mkdir -p "$TREE/bottom/deep"
printf '#include "Bottom.h"\n' >"$TREE/bottom/deep/Deep.cpp"
printf '```layers\nbottom/\nbottom/deep/\n```\n' >"$TREE/Picture.md"
expect "a deeper folder drawn on another page" 1 \
    "$TREE/bottom/deep/Deep.cpp:1: includes bottom/Bottom.h, of a layer above" \
    "$PERL" "$CHECK" "$TREE" "--page=$TREE/Picture.md"

[ "$nFailed" = 0 ] && echo "the layer check passes includes that run down and names each planted one"
[ "$nFailed" = 0 ]
