#!/usr/bin/env bash
# check-readme-commands.sh - the README's two commands (the commands of
# its first code block) must be the ones that CI runs: the lines that
# follow `echo "== The README's two commands"` in .ci/run, up to the next
# empty line, in the same order and spelt the same.
#
#   check-readme-commands.sh SOURCE_DIR
set -euo pipefail
src=$1

# The commands of the first fenced block: no comments, no empty lines.
readme=$(awk '/^```/ { if (++fences == 2) exit; next } fences == 1' "$src/README.md" |
  grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' || true)
ci=$(awk '/^echo "== The README.s two commands"$/ { inside = 1; next }
          inside && /^[[:space:]]*$/ { exit }
          inside' "$src/.ci/run")

if [ "$(printf '%s\n' "$readme" | grep -c .)" -ne 2 ]; then
  echo "FAIL: the README's first code block holds $(printf '%s\n' "$readme" | grep -c .) commands, not two:"
  printf '%s\n' "$readme"
  exit 1
fi
if [ "$readme" != "$ci" ]; then
  echo "FAIL: the README's two commands differ from what .ci/run runs."
  echo "README.md:"
  printf '%s\n' "$readme" | sed 's/^/  /'
  echo ".ci/run:"
  [ -n "$ci" ] || ci="(no section \"== The README's two commands\")"
  printf '%s\n' "$ci" | sed 's/^/  /'
  exit 1
fi
echo "CI runs the README's two commands:"
printf '%s\n' "$readme" | sed 's/^/  /'
