#!/usr/bin/env bash
# Benchmark: builds Release and prints, as a Markdown table, the time to write the programs for
# 1,000,000 cases into a pipe beside cat pushing the same bytes, the time of the same cases
# run by the machine at the end of the pipe, the instructions per case and per program counted
# by callgrind, and the peak resident memory of both tools on small and large input.
# Usage: bench/run.sh   (needs valgrind and /usr/bin/time)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=5

missing=()
command -v valgrind >/dev/null || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench/run.sh: missing ${missing[*]}; install with: apt-get install -y ${missing[*]}" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
program="$build/program"
machine="$build/machine"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_gen" 1000000 1 >"$work/large.in"
"$build/bench/bench_gen" 20000 2 >"$work/medium.in"
"$build/bench/bench_gen" 1000 3 >"$work/small.in"
"$program" <"$work/large.in" >"$work/large.out"
"$program" <"$work/medium.in" >"$work/medium.out"
"$program" <"$work/small.in" >"$work/small.out"

# Wall seconds of one shell pipeline.
seconds() {
  local start=$EPOCHREALTIME
  sh -c "$1"
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", e - s }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours="'$program' <'$work/large.in' | cat >/dev/null"
theirs="cat '$work/large.out' | cat >/dev/null"
run="'$program' <'$work/large.in' | '$machine' 0 1 2 3 4 >/dev/null"
seconds "$ours" >/dev/null # warm-up: both files in the page cache
seconds "$theirs" >/dev/null
: >"$work/ours.t"
: >"$work/theirs.t"
: >"$work/run.t"
for _ in $(seq "$runs"); do
  seconds "$ours" >>"$work/ours.t"
  seconds "$theirs" >>"$work/theirs.t"
  seconds "$run" >>"$work/run.t"
done
t_ours=$(median <"$work/ours.t")
t_cat=$(median <"$work/theirs.t")
t_run=$(median <"$work/run.t")
ratio=$(awk -v a="$t_ours" -v b="$t_cat" 'BEGIN { printf "%.2f", a / b }')
run_ratio=$(awk -v a="$t_run" -v b="$t_ours" 'BEGIN { printf "%.2f", a / b }')

# Instructions: callgrind counts them the same on a busy machine as on an idle one.
collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
printf '0\n' >"$work/empty.in"
ir_medium=$(collected "$program" <"$work/medium.in")
ir_empty=$(collected "$program" <"$work/empty.in")
ir_run=$(collected "$machine" 0 1 2 3 4 <"$work/medium.out")
ir_run_empty=$(collected "$machine" 0 1 2 3 4 </dev/null)

peak_kib() { /usr/bin/time -f %M "${@:2}" <"$1" 2>&1 >/dev/null | tail -n 1; }

bytes=$(stat -c %s "$work/large.out")
echo "| Measure | Result |"
echo "|---|---|"
echo "| 1,000,000 cases into a pipe, median of $runs | program $t_ours s, cat $t_cat s (same $((bytes / 1000000)) MB): ratio $ratio |"
echo "| The same cases run by \`machine 0 1 2 3 4\` at the end of the pipe | $t_run s: $run_ratio times the program alone |"
echo "| Instructions per case, program, 20,000 cases | $((ir_medium / 20000)) (start-up $ir_empty in all) |"
echo "| Instructions per program, machine at 5 x, 20,000 programs | $((ir_run / 20000)) (start-up $ir_run_empty in all) |"
echo "| Peak resident memory, program, 1,000 / 1,000,000 cases | $(peak_kib "$work/small.in" "$program") / $(peak_kib "$work/large.in" "$program") KiB |"
echo "| Peak resident memory, machine, 1,000 / 1,000,000 programs | $(peak_kib "$work/small.out" "$machine" 0 1 2 3 4) / $(peak_kib "$work/large.out" "$machine" 0 1 2 3 4) KiB |"
