# fixture.sh - sourced by the layout checks' own tests: TREE, a fresh
# folder removed at the end, and expect.
#
# expect NAME STATUS LINE COMMAND...: runs COMMAND and says ok when it
# exits with STATUS and prints LINE among its lines; otherwise says FAIL
# with what it printed, and counts the failure in nFailed.
TREE=$(mktemp -d)
trap 'rm -rf "$TREE"' EXIT
nFailed=0
expect()
{
    local szName=$1 nExpected=$2 szLine=$3 szOut nStatus
    shift 3
    szOut=$("$@" 2>&1)
    nStatus=$?
    if [ "$nStatus" != "$nExpected" ] || ! grep -qxF -- "$szLine" <<<"$szOut"; then
        echo "FAIL $szName: status $nStatus (expected $nExpected), expected the line: $szLine"
        echo "$szOut" | sed 's/^/    /'
        nFailed=$((nFailed + 1))
    else
        echo "ok   $szName"
    fi
}
