#!/bin/sh
# Run by ctest around the tests (the build writes CTestCustom.cmake to call it).
#   before: when the build folder does not hold the tests yet (ctest run before a build), says
#           so in one line and stops the run; otherwise clears the notes of the checks skipped
#           last time.
#   after:  for the checks skipped for want of something, a line naming all that is missing
#           and one under it with the one command that installs it all (and configures again
#           when the web page can then be built), and a line for each other thing to do.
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
names= apt= npm= others=
for note in "$notes"/*; do
  [ -f "$note" ] || continue
  name=${note##*/}
  { read -r install; read -r line; } <"$note"
  case $install in
    "apt-get install -y "*) apt="$apt ${install#apt-get install -y }" ;;
    "") others="$others$line
" ;;
    *) case " $npm " in *" && $install "*) ;; *) npm="$npm && $install" ;; esac ;;
  esac
  [ -n "$install" ] && names="$names${names:+, }$name"
done
if [ -n "$names" ]; then
  install=${apt:+apt-get install -y$apt}$npm
  install=${install# && }
  case " $apt " in
    *" emscripten "*) install="$install && cmake $build" ;;
  esac
  echo "Skipped for want of $names; to run every check:"
  echo "  $install"
fi
printf '%s' "$others" | sed 's/^/Skipped: /'
exit 0
