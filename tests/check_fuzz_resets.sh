#!/usr/bin/env bash
# Fails when program.cpp has a file-scope variable that reset_program() in the fuzz target of
# stackpoly does not name: the target runs stackpoly's main over and over in one process, and
# such a variable would carry one run's state into the next.  The variables are read from the
# symbols of program.cpp compiled without optimization, so that none is left out.
# Usage: check_fuzz_resets.sh CXX PROGRAM_CPP FUZZ_TARGET_CPP
set -euo pipefail
cxx=$1 program=$2 target=$3
object=$(mktemp)
trap 'rm -f "$object"' EXIT
"$cxx" -std=c++17 -O0 -c -o "$object" "$program"

# Objects in the sections a run writes (.bss and .data, and their thread-local forms, but not
# .data.rel.ro), but for the C++ library's own and the compiler's: clang keeps the address of the
# personality routine of exceptions in DW.ref.__gxx_personality_v0, which is no variable of ours.
variables=$(nm -C -f sysv "$object" | awk -F'|' '
  $4 ~ /OBJECT/ && $7 ~ /^\.t?(bss|data)/ && $7 !~ /^\.data\.rel\.ro/ {
    sub(/ +$/, "", $1)
    if ($1 !~ /^std::/ && $1 !~ /^DW\.ref\./) print $1
  }')
if [ -z "$variables" ]; then
  echo "no variable found among the symbols of $program" >&2
  exit 1
fi
# The body of reset_program(), without its comments.
resets=$(sed -n '/^void reset_program() {$/,/^}$/p' "$target" | sed 's://.*$::')
if [ -z "$resets" ]; then
  echo "$target has no reset_program()" >&2
  exit 1
fi

status=0
while IFS= read -r name; do
  if [[ $name == *::* || $name == *" "* ]]; then
    echo "$program: $name is a static inside a function, which $target cannot reset" >&2
    status=1
  elif ! grep -qw -- "$name" <<<"$resets"; then
    echo "$program: the file-scope variable $name is not reset by reset_program() in $target" >&2
    status=1
  fi
done <<<"$variables"
exit $status
