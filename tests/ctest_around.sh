#!/bin/sh
# Run by ctest around the tests (the build writes CTestCustom.cmake to call it).
#   before: when the build folder does not hold the tests yet (ctest run before a build), says
#           so in one line and stops the run; otherwise clears the notes of the checks skipped
#           last time.
#   after:  one line for each check skipped for a missing tool, naming the package it needs.
# Usage: ctest_around.sh before|after BUILD_DIR NOTES_DIR
when=$1 build=$2 notes=$3
if [ "$when" = before ]; then
  while IFS= read -r file; do
    if [ ! -x "$file" ]; then
      echo "The tests are not built yet: build them with cmake --build $build -j2"
      exit 1
    fi
  done <"$build/test_executables.txt"
  rm -rf "$notes"
  exit 0
fi
for note in "$notes"/*; do
  [ -f "$note" ] && echo "Skipped: $(cat "$note")"
done
exit 0
