#!/usr/bin/env bash
# Benchmark: builds Release and prints, as a Markdown table, for two seeded inputs of 1,000,000
# cases from stackpoly-cases (values over the whole 32-bit range; values one third large, one
# third small, one third zero): the time stackpoly takes to write the programs into a pipe beside cat pushing the same
# bytes, the time of the same cases run by stackvm at the end of the pipe, and checked by stackvm --check
# against the cases, the time to /dev/null and to a file, the time stackpoly-cases takes to write
# the cases into a pipe, the instructions per case and per program counted by callgrind (under
# --check without start-up, for the programs checked against their own cases and against
# another case file of the same length, a wrong stream, and with every program's last ADD made
# SUB, a writer's bug; for stackvm also at 11 x, and at 8 to 64
# x on 1,000 programs, with what each further x costs), the lines of report on such a wrong stream, and the peak resident memory
# of both tools.  The same for the programs of --form horner: the instructions per case of
# stackpoly without start-up, its time into a pipe beside cat pushing its output, and the
# instructions per program of stackvm 0..10 on them beside the default form's, and of
# stackvm --check at 0..10 on them (start-up left out) beside the default form's --check.  Then, for stackvm alone: a long program before many short ones against the two
# alone, and the peak memory of one 20,000,000-line program at 1, 5 and 11 x.  Then stackvm --check
# on wrong streams of chosen shapes (every case and program under one key of its index, alike
# cases alternating or in runs), beside a right stream.  Last, where em++
# built the web page, the bytes of each of its files, raw and compressed by gzip -9.
# Usage: bench/run.sh [page]   (needs valgrind and /usr/bin/time; `page`: the page's bytes alone)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
runs=5

# The bytes the page loads, file by file, raw and by gzip -9, as a table.
page_bytes() {
  local page="$build/web/page" raw=0 packed=0 f r g
  if [ ! -f "$page/tools.wasm" ]; then
    echo "The web page was not built (em++ is missing), so its bytes are not measured."
    return
  fi
  echo "| The page's files | Bytes | gzip -9 |"
  echo "|---|---|---|"
  for f in index.html style.css page.js tools-runner.js tools.js tools.wasm; do
    r=$(wc -c <"$page/$f")
    g=$(gzip -9c "$page/$f" | wc -c)
    raw=$((raw + r))
    packed=$((packed + g))
    echo "| $f | $r | $g |"
  done
  echo "| All | $raw | $packed |"
}

if [ "${1:-}" = page ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target web -j2 >/dev/null
  page_bytes
  exit 0
fi

missing=()
command -v valgrind >/dev/null || missing+=(valgrind)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench/run.sh: missing ${missing[*]}; install with: apt-get install -y ${missing[*]}" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
stackpoly="$build/stackpoly"
stackvm="$build/stackvm"
gen="$build/stackpoly-cases"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall seconds of one shell pipeline.
seconds() {
  local start=$EPOCHREALTIME
  sh -c "$1"
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", e - s }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Instructions: callgrind counts them the same on a busy machine as on an idle one.
collected() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
peak_kib() { /usr/bin/time -f %M "${@:2}" <"$1" 2>&1 >/dev/null | tail -n 1; }

# Times the commands given as NAME=PIPELINE, alternated, $runs times each; sets t_NAME to the
# median of each.
time_alternated() {
  local pair
  for pair in "$@"; do
    seconds "${pair#*=}" >/dev/null # warm-up: the files in the page cache
    : >"$work/${pair%%=*}.t"
  done
  for _ in $(seq "$runs"); do
    for pair in "$@"; do seconds "${pair#*=}" >>"$work/${pair%%=*}.t"; done
  done
  for pair in "$@"; do
    printf -v "t_${pair%%=*}" '%s' "$(median <"$work/${pair%%=*}.t")"
  done
}

printf '0\n' >"$work/empty.in"
ir_empty=$(collected "$stackpoly" <"$work/empty.in")
ir_run_empty=$(collected "$stackvm" 0 1 2 3 4 </dev/null)
ir_check_empty=$(collected "$stackvm" --check "$work/empty.in" </dev/null)
ir_check_x_empty=$(collected "$stackvm" --check "$work/empty.in" 0..10 </dev/null)
ir_horner_empty=$(collected "$stackpoly" --form horner <"$work/empty.in")
ir_exact_empty=$(collected "$stackpoly" --form exact <"$work/empty.in")

echo "| Measure | Values over the 32-bit range | One third large, small, zero |"
echo "|---|---|---|"
rows=()
for kind in full mixed; do
  "$gen" -n 1000000 -s 1 -y "$kind" >"$work/large.in"
  "$gen" -n 20000 -s 2 -y "$kind" >"$work/medium.in"
  "$gen" -n 1000 -s 3 -y "$kind" >"$work/small.in"
  # Other cases of the same lengths: the programs checked against them are a wrong stream.
  "$gen" -n 1000000 -s 4 -y "$kind" >"$work/large-other.in"
  "$gen" -n 20000 -s 5 -y "$kind" >"$work/medium-other.in"
  for size in large medium small; do
    "$stackpoly" <"$work/$size.in" >"$work/$size.out"
    "$stackpoly" --form horner <"$work/$size.in" >"$work/$size.horner"
  done
  time_alternated \
    ours="'$stackpoly' <'$work/large.in' | cat >/dev/null" \
    cat="cat '$work/large.out' | cat >/dev/null" \
    run="'$stackpoly' <'$work/large.in' | '$stackvm' 0 1 2 3 4 >/dev/null" \
    check="'$stackpoly' <'$work/large.in' | '$stackvm' --check '$work/large.in' >/dev/null" \
    null="'$stackpoly' <'$work/large.in' >/dev/null" \
    file="'$stackpoly' <'$work/large.in' >'$work/file.out'" \
    gen="'$gen' -n 1000000 -s 1 -y $kind | cat >/dev/null" \
    horner="'$stackpoly' --form horner <'$work/large.in' | cat >/dev/null" \
    hcat="cat '$work/large.horner' | cat >/dev/null"
  ir_medium=$(collected "$stackpoly" <"$work/medium.in")
  ir_run=$(collected "$stackvm" 0 1 2 3 4 <"$work/medium.out")
  ir_all=$(collected "$stackvm" 0..10 <"$work/medium.out")
  ir_horner=$(($(collected "$stackpoly" --form horner <"$work/medium.in") - ir_horner_empty))
  ir_horner_all=$(collected "$stackvm" 0..10 <"$work/medium.horner")
  ir_horner_check=$(($(collected "$stackvm" --check "$work/medium.in" 0..10 <"$work/medium.horner") - ir_check_x_empty))
  # The exact form: its cost to write, in either word, and to run at 0..10 in 64 bits.
  "$stackpoly" --form exact <"$work/medium.in" >"$work/medium.exact"
  ir_exact=$(($(collected "$stackpoly" --form exact <"$work/medium.in") - ir_exact_empty))
  ir_exact32=$(($(collected "$stackpoly" --form exact --bits 32 <"$work/medium.in") - ir_exact_empty))
  ir_exact_all=$(collected "$stackvm" 0..10 <"$work/medium.exact")
  exact_shape=$("$stackvm" --stats 0 <"$work/medium.exact" | awk '{ if ($(NF - 1) > l) l = $(NF - 1); if ($NF > d) d = $NF } END { print l " lines, " d " values" }')
  # Each further x: instructions a program at 8 to 64 x on 1,000 programs, start-up left out.
  widths="" each="" last_n="" last_ir=""
  for n in 8 9 16 17 32 64; do
    ir_n=$((($(collected "$stackvm" "0..$((n - 1))" <"$work/small.out") - $(collected "$stackvm" "0..$((n - 1))" </dev/null)) / 1000))
    widths+="${widths:+ / }$ir_n"
    [ -n "$last_n" ] && each+="${each:+ / }$(((ir_n - last_ir) / (n - last_n)))"
    last_n=$n last_ir=$ir_n
  done
  ir_check=$(collected "$stackvm" --check "$work/medium.in" <"$work/medium.out")
  # A wrong stream exits with status 1, as it should.
  ir_wrong=$(collected "$stackvm" --check "$work/medium-other.in" <"$work/medium.out" || true)
  wrong_lines=$("$stackvm" --check "$work/large-other.in" <"$work/large.out" | wc -l || true)
  # A writer's bug: every program's last ADD made SUB, the programs in step with their cases.
  awk 'BEGIN { RS = ""; ORS = "\n\n" } { sub(/ADD\nEND/, "SUB\nEND") } { print }' \
    "$work/medium.out" >"$work/medium.bug"
  ir_bug=$(collected "$stackvm" --check "$work/medium.in" <"$work/medium.bug" || true)
  bug_lines=$("$stackvm" --check "$work/medium.in" <"$work/medium.bug" | wc -l || true)
  mb=$(($(stat -c %s "$work/large.out") / 1000000))
  rows+=("1,000,000 cases into a pipe, stackpoly and cat | $t_ours s, $t_cat s ($mb MB): ratio $(ratio "$t_ours" "$t_cat")")
  rows+=("The same run by \`stackvm 0 1 2 3 4\` at the end of the pipe | $t_run s: $(ratio "$t_run" "$t_ours") times stackpoly alone")
  rows+=("The same checked by \`stackvm --check\` against the cases | $t_check s: $(ratio "$t_check" "$t_ours") times stackpoly alone")
  rows+=("1,000,000 cases to /dev/null, to a file | $t_null s, $t_file s")
  rows+=("The cases written by \`stackpoly-cases\` into a pipe | $t_gen s: $(ratio "$t_gen" "$t_null") times stackpoly to /dev/null")
  rows+=("Instructions per case, stackpoly, 20,000 cases | $((ir_medium / 20000))")
  rows+=("Instructions per program, stackvm at 5 x, 20,000 programs | $((ir_run / 20000))")
  rows+=("Instructions per program, \`stackvm 0..10\`, 20,000 programs | $((ir_all / 20000))")
  rows+=("Instructions per program at 8 / 9 / 16 / 17 / 32 / 64 x, start-up left out, 1,000 programs | $widths")
  rows+=("The same for each further x: the 9th / each of the 10th to 16th / the 17th / each of the 18th to 32nd / each of the 33rd to 64th | $each")
  rows+=("Instructions per program, stackvm --check, start-up left out, 20,000 programs | $(((ir_check - ir_check_empty) / 20000))")
  per_right=$(((ir_check - ir_check_empty) / 20000))
  per_wrong=$(((ir_wrong - ir_check_empty) / 20000))
  rows+=("The same against another case file of 20,000 (a wrong stream) | $per_wrong: $(ratio "$per_wrong" "$per_right") times a right stream")
  rows+=("Lines of report, 1,000,000 programs against another case file | $wrong_lines")
  per_bug=$(((ir_bug - ir_check_empty) / 20000))
  rows+=("The same with every program's last ADD made SUB (a writer's bug, in step), and its lines of report | $per_bug: $(ratio "$per_bug" "$per_right") times a right stream; $bug_lines lines")
  hmb=$(($(stat -c %s "$work/large.horner") / 1000000))
  rows+=("\`--form horner\`: instructions per case, stackpoly, start-up left out, 20,000 cases | $((ir_horner / 20000))")
  rows+=("\`--form horner\`: 1,000,000 cases into a pipe, stackpoly and cat of its output | $t_horner s, $t_hcat s ($hmb MB): ratio $(ratio "$t_horner" "$t_hcat")")
  rows+=("\`--form horner\`: instructions per program, \`stackvm 0..10\`, 20,000 programs | $((ir_horner_all / 20000)): $(ratio "$ir_horner_all" "$ir_all") of the default form's")
  rows+=("\`--form horner\`: instructions per program, \`stackvm --check\` at 0..10, start-up left out, 20,000 programs | $((ir_horner_check / 20000)): $(ratio "$ir_horner_check" "$((ir_check - ir_check_empty))") of the default form's \`--check\` at its points")
  rows+=("\`--form exact\`: instructions per case, stackpoly, start-up left out, 20,000 cases, 64 / 32 bits | $((ir_exact / 20000)) / $((ir_exact32 / 20000))")
  rows+=("\`--form exact\`: instructions per program, \`stackvm 0..10\`, 20,000 programs of 64 bits | $((ir_exact_all / 20000)): $(ratio "$ir_exact_all" "$ir_all") of the default form's")
  rows+=("\`--form exact\`: the most command lines and values on the stack of a 64-bit program | $exact_shape")
  rows+=("Peak memory, stackpoly, 1,000 / 1,000,000 cases | $(peak_kib "$work/small.in" "$stackpoly") / $(peak_kib "$work/large.in" "$stackpoly") KiB")
  rows+=("Peak memory, stackvm, 1,000 / 1,000,000 programs | $(peak_kib "$work/small.out" "$stackvm" 0 1 2 3 4) / $(peak_kib "$work/large.out" "$stackvm" 0 1 2 3 4) KiB")
  rows+=("Peak memory, stackvm --check, 1,000 / 1,000,000 programs | $(peak_kib "$work/small.out" "$stackvm" --check "$work/small.in") / $(peak_kib "$work/large.out" "$stackvm" --check "$work/large.in") KiB")
  wrong_kib=$(peak_kib "$work/large.out" "$stackvm" --check "$work/large-other.in" || true)
  rows+=("Peak memory, stackvm --check against another case file, 1,000,000 programs | $wrong_kib KiB")
done
# Each measure once, the two inputs side by side; times are medians of $runs alternated runs.
half=$((${#rows[@]} / 2))
for ((i = 0; i < half; i++)); do
  echo "| ${rows[i]%% | *} | ${rows[i]#* | } | ${rows[i + half]#* | } |"
done
echo
echo "Start-up, included above where a row does not say it is left out: stackpoly $ir_empty instructions, stackvm $ir_run_empty, stackvm --check $ir_check_empty (at 0..10, $ir_check_x_empty)."

# A program's cost does not depend on the programs before it: 10,000,001 lines of depth 2,
# then 1,000,000 programs of three lines.  Memory follows the stack, not the length of a program.
# Prints `times` lines of `text`, then `last`.
repeat() { awk -v n="$1" -v text="$2" -v last="$3" 'BEGIN { for (i = 0; i < n; i++) print text; if (last != "") print last }'; }
repeat 5000000 $'NUM 1\nADD' END >"$work/long.txt"
repeat 1000000 $'NUM 1\nADD\nEND' "" >"$work/short.txt"
cat "$work/long.txt" "$work/short.txt" >"$work/both.txt"
for part in long short both; do
  printf -v "run_$part" '%s' "'$stackvm' 0 1 2 3 4 <'$work/$part.txt' >/dev/null"
done
time_alternated long="$run_long" short="$run_short" both="$run_both"
repeat 9999999 $'NUM 1\nADD' $'NUM 1\nEND' >"$work/deep.txt"
echo
echo "| stackvm alone | |"
echo "|---|---|"
echo "| A program of 10,000,001 lines, then 1,000,000 of 3 | $t_both s; alone $t_long s and $t_short s: $(ratio "$t_both" "$(awk -v a="$t_long" -v b="$t_short" 'BEGIN { print a + b }')") times their sum |"
echo "| Peak memory, one program of 20,000,000 lines, at 1 / 5 / 11 x | $(peak_kib "$work/deep.txt" "$stackvm" 1) / $(peak_kib "$work/deep.txt" "$stackvm" 1 2 3 4 5) / $(peak_kib "$work/deep.txt" "$stackvm" 1 2 3 4 5 6 7 8 9 10 11) KiB |"

# Wrong streams of chosen shapes, 20,000 programs each, beside a right stream of one case C:
# every case and program under one key of the checker's index (all hold the point (0, 5), and
# no program fits any case), cases alternating C and D with every program C's, and runs of
# alike cases (D, then eight C) with every program C's.
one_key() { awk -v seed="$1" 'BEGIN { srand(seed); for (i = 0; i < 20000; i++) printf "2 0 5 %d %d\n", 1 + int(rand() * 10), int(rand() * 4294967295) - 2147483648; print 0 }'; }
one_key 7 >"$work/key.in"
one_key 8 | "$stackpoly" >"$work/key.out"
awk 'BEGIN { for (i = 0; i < 20000; i++) print "2 0 5 1 7"; print 0 }' >"$work/c.in"
"$stackpoly" <"$work/c.in" >"$work/c.out"
awk 'BEGIN { for (i = 0; i < 20000; i++) print (i % 2 ? "2 0 5 1 8" : "2 0 5 1 7"); print 0 }' >"$work/cd.in"
awk 'BEGIN { for (i = 0; i < 20000; i++) print (i % 9 ? "2 0 5 1 7" : "2 0 5 1 8"); print 0 }' >"$work/runs.in"
ir_c=$((($(collected "$stackvm" --check "$work/c.in" <"$work/c.out") - ir_check_empty) / 20000))
echo
echo "| stackvm --check, wrong streams of chosen shapes, 20,000 programs | Instructions per program, start-up left out | Lines of report |"
echo "|---|---|---|"
echo "| A right stream of one case | $ir_c | 0 |"
for shape in "Every case and program under one key:key.in:key.out" \
  "Cases alternating C and D, every program C's:cd.in:c.out" \
  "Runs of alike cases, D then eight C, every program C's:runs.in:c.out"; do
  IFS=: read -r name cases programs <<<"$shape"
  ir_shape=$((($(collected "$stackvm" --check "$work/$cases" <"$work/$programs" || true) - ir_check_empty) / 20000))
  lines=$("$stackvm" --check "$work/$cases" <"$work/$programs" | wc -l || true)
  echo "| $name | $ir_shape: $(ratio "$ir_shape" "$ir_c") times a right stream | $lines |"
done

# Wrong streams of chosen damage, in either form, on 20,000 cases of mixed y, beside a right
# stream of the same form: another file of cases; a writer's bug in step (each program's last
# ADD made SUB); 1,000 other cases added at the front, one program in 101 broken (given 1 more);
# every 400th case the one 1,000 before it, one program in 113 broken; cases of period 2,000
# checked against the programs of the same file shifted by 1,000.  Then the peak memory of
# --check against another file with 11 X beyond 0..10, and of 3,000 programs padded to 60 KB
# against another file with one X.
rows_of() { awk '{ if (need == 0) { if ($1 == 0) exit; need = $1; row = $0 } else { row = row "|" $0; if (--need == 0) print row } }' "$1"; }
cases_of() { tr '|' '\n' <"$1"; echo 0; }
broken_every() { awk -v n="$1" -v at="$2" 'BEGIN { RS = ""; ORS = "\n\n" } NR % n == at { sub(/END$/, "NUM 1\nADD\nEND") } { print }'; }
"$gen" -n 20000 -s 2 -y mixed >"$work/d-a.in"
"$gen" -n 20000 -s 5 -y mixed >"$work/d-b.in"
rows_of "$work/d-a.in" >"$work/d-a.rows"
rows_of "$work/d-b.in" >"$work/d-b.rows"
{ head -n 1000 "$work/d-b.rows"; cat "$work/d-a.rows"; } >"$work/front.rows"
awk '{ row[NR] = $0 } END { for (i = 1; i <= NR; i++) print (i > 1000 && (i - 1001) % 400 == 0 ? row[i - 1000] : row[i]) }' "$work/d-a.rows" >"$work/again.rows"
awk '{ row[NR] = $0 } END { for (k = 0; k < 20000; k++) print row[k % 2000 + 1] }' "$work/d-a.rows" >"$work/period.rows"
{ tail -n +1001 "$work/period.rows"; head -n 1000 "$work/period.rows"; } >"$work/shifted.rows"
for r in front again period shifted; do cases_of "$work/$r.rows" >"$work/$r.in"; done
echo
echo "| stackvm --check, wrong streams of chosen damage, 20,000 programs of mixed y | Default form: instructions per program, start-up left out | Lines | \`--form horner\` | Lines |"
echo "|---|---|---|---|---|"
declare -A right_ir
for form in default horner; do
  flags=()
  [ "$form" = horner ] && flags=(--form horner)
  "$stackpoly" "${flags[@]}" <"$work/d-a.in" >"$work/d-a.$form"
  if [ "$form" = default ]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" } { sub(/ADD\nEND$/, "SUB\nEND") } { print }' "$work/d-a.$form" >"$work/bug.$form"
  else
    awk 'BEGIN { RS = ""; ORS = "\n\n" } { sub(/ADD\nNUM [0-9]+\nDIV\nEND$/, "SUB&"); sub(/SUBADD/, "SUB") } { print }' "$work/d-a.$form" >"$work/bug.$form"
  fi
  broken_every 101 51 <"$work/d-a.$form" >"$work/front.$form"
  "$stackpoly" "${flags[@]}" <"$work/again.in" | broken_every 113 57 >"$work/again.$form"
  "$stackpoly" "${flags[@]}" <"$work/period.in" >"$work/period.$form"
done
shape_row() {
  local name=$1 cases=$2 line="| $1" form ir lines
  for form in default horner; do
    ir=$((($(collected "$stackvm" --check "$work/$cases" <"$work/$3.$form" || true) - ir_check_empty) / 20000))
    lines=$("$stackvm" --check "$work/$cases" <"$work/$3.$form" | wc -l || true)
    if [ -z "${right_ir[$form]:-}" ]; then
      right_ir[$form]=$ir
      line+=" | $ir | $lines"
    else
      line+=" | $ir: $(ratio "$ir" "${right_ir[$form]}") times a right stream | $lines"
    fi
  done
  echo "$line |"
}
shape_row "A right stream" d-a.in d-a
shape_row "Another file of cases" d-b.in d-a
shape_row "A writer's bug in step" d-a.in bug
shape_row "1,000 cases added at the front, one program in 101 broken" front.in front
shape_row "Every 400th case the one 1,000 before, one program in 113 broken" again.in again
shape_row "Cases of period 2,000, the programs shifted by 1,000" shifted.in period
awk 'BEGIN { RS = ""; ORS = "\n\n" } NR <= 3000 { pad = ""; for (i = 0; i < 6000; i++) pad = pad "NUM 0\nADD\n"; sub(/END$/, pad "END") } NR <= 3000 { print }' "$work/d-a.default" >"$work/padded.default"
echo
echo "Peak memory of stackvm --check against another file: $(peak_kib "$work/d-a.default" "$stackvm" --check "$work/d-b.in") KiB with no X, $(peak_kib "$work/d-a.default" "$stackvm" --check "$work/d-b.in" -11..-1) KiB with 11 X beyond 0..10 (horner: $(peak_kib "$work/d-a.horner" "$stackvm" --check "$work/d-b.in" -11..-1) KiB); 3,000 programs padded to 60 KB, one X: $(peak_kib "$work/padded.default" "$stackvm" --check "$work/d-b.in" 20) KiB."
echo
page_bytes
