#!/usr/bin/env bash
# Every C and C++ file of the tree follows .clang-format, as clang-format 14
# reads it (the version that the toolchain CI installs has). Prints each
# file that does not, with clang-format's first complaint, and fails.
#   check-format.sh CLANG_FORMAT SOURCE_DIR
set -uo pipefail
clang_format=$1
cd "$2" || exit 2

version=$("$clang_format" --version)
case $version in
*" version 14."*) ;;
*)
  echo "check-format: $clang_format is not clang-format 14 ($version)" >&2
  exit 2
  ;;
esac

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
[ "${#files[@]}" -gt 0 ] || { echo "check-format: no source files found" >&2; exit 2; }

bad=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! out=$("$clang_format" --dry-run --Werror "$f" 2>&1); then
    echo "$f: $(printf '%s\n' "$out" | head -1)"
    bad=$((bad + 1))
  fi
done
if [ "$bad" -gt 0 ]; then
  echo "check-format: $bad of ${#files[@]} files do not follow .clang-format (clang-format -i FILE mends them)"
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
