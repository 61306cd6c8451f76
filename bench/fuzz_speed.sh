#!/usr/bin/env bash
# Runs per second of every fuzz target: each runs for a fixed time from its
# seed corpus in code page 932, always with seed 1, so that every bench run
# tries the same inputs in the same order (from one seed to another the
# count moves by as much as two to one). libFuzzer's count is printed, with
# what 10 million runs of the target would take at that speed, and its runs
# per second of CPU time. Prints table rows (bench/table.py); --header makes
# a table of its own.
#   bench/fuzz_speed.sh [fuzz build dir] [--header]
# Without a build dir the targets are built as tests/fuzz/run.sh builds them
# (clang, in build/fuzz). QUILLBAY_BENCH_FUZZ_SECONDS sets the time (10).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=${1:-$repo/build/fuzz}
seconds=${QUILLBAY_BENCH_FUZZ_SECONDS:-10}
if [ ! -d "$build/bin" ] || ! ls "$build"/bin/fuzz_* > /dev/null 2>&1; then
  cmake -S "$repo" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DQUILLBAY_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$build" -j2 > /dev/null
fi
work=$(mktemp -d /tmp/qbfuzzbench-XXXXXX)
trap 'rm -rf "$work"' EXIT
[ "${2:-}" = "--header" ] && python3 "$here/table.py" header
# The CPU time beside the wall time: on a busy machine it is the steadier.
# It is the whole process's, start (the seed corpus read) and exit (the leak
# check) included, so its runs per second read low beside the wall-clock
# ones, which count the fuzzing time alone; by a tenth at 10 seconds.
TIMEFORMAT='%U %S'
for target in "$build"/bin/fuzz_*; do
  name=${target##*/fuzz_}
  mkdir -p "$work/$name"
  { time QUILLBAY_CODEPAGE=932 "$target" -seed=1 -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
      "$work/$name" "$repo/tests/fuzz/corpus/$name" > "$work/$name.log" 2>&1; } 2> "$work/$name.cpu" ||
    { tail -n 20 "$work/$name.log" >&2; exit 1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
  cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work/$name.cpu")
  echo "fuzz $name: $runs runs in $seconds s (CPU $cpu s)"
done > "$work/speed.out"
python3 "$here/table.py" fuzz "$work/speed.out"
