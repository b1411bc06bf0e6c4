#!/usr/bin/env bash
# The format check names a file that does not follow .clang-format and
# passes the same file once it is mended.
#   format-check-finds-faults.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp "$2/.clang-format" "$tree/"
printf 'int Planted(int n)\n{\n    return n;\n}\n' >"$tree/good.cpp"
printf 'int  Planted(int n) { return n; }\n' >"$tree/bad.cpp"

if out=$(bash "$here/check-format.sh" "$clang_format" "$tree"); then
  echo "the planted bad.cpp passed:"; echo "$out"; exit 1
fi
grep -q '^\./bad\.cpp: ' <<<"$out" || { echo "bad.cpp not named:"; echo "$out"; exit 1; }
if grep -q 'good\.cpp' <<<"$out"; then echo "good.cpp named:"; echo "$out"; exit 1; fi

"$clang_format" -i "$tree/bad.cpp"
bash "$here/check-format.sh" "$clang_format" "$tree" >/dev/null || { echo "the mended file still fails"; exit 1; }
echo "format check: the planted file named, the mended one passed"
