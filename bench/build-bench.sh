# build-bench.sh - sourced by the benchmark scripts: takes the build tree
# (default build-release) from $1, checks that it holds the program named
# by $PROGRAM, and builds the benchmark project into build-dir/bench.
# Sets repo, build (absolute), bench_build and program.
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build-release}"
program="$build/bin/$PROGRAM"
if [ ! -x "$program" ]; then
  echo "$(basename "$0"): no $PROGRAM at $program; build the project first" >&2
  exit 2
fi
build="$(cd "$build" && pwd)"
program="$build/bin/$PROGRAM"
bench_build="$build/bench"
cmake -S "$repo/bench" -B "$bench_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$bench_build" >/dev/null
