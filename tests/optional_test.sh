#!/usr/bin/env bash
# The checks that need a tool only some machines have skip themselves without it, naming the
# package to install, and fail under CI=true: CI must never pass on a check it did not make.
# Each row hides the tool a check needs and runs the check both ways; then, with several tools
# hidden, each skipped check names all it lacks, and ctest's closing line gathers them into one
# command.
# Usage: optional_test.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail
build=$1 source=$2 version=$3
tests=$source/tests
status=0
row() { # TOOL PACKAGE COMMAND...
  local tool=$1 package=$2
  shift 2
  local out code
  out=$(env -u SKIP_NOTES STACKPOLY_HIDE_TOOLS="$tool" CI=true "$@" 2>&1)
  code=$?
  if [ $code -ne 1 ] || ! grep -qF "apt-get install -y $package" <<<"$out"; then
    echo "without $tool under CI=true, '$*' exited $code, not 1 naming $package: $out"
    status=1
  fi
  out=$(env -u SKIP_NOTES -u CI STACKPOLY_HIDE_TOOLS="$tool" "$@" 2>&1)
  code=$?
  if [ $code -ne 77 ] ||
    ! grep -q "^skipped: $tool is missing, so .*(apt-get install -y $package)$" <<<"$out"; then
    echo "without $tool, '$*' exited $code, not 77 with one line naming $package: $out"
    status=1
  fi
}
row groff groff-base sh "$tests/check_manuals.sh" "$source/man/stackpoly.1"
row dpkg-deb dpkg bash "$tests/check_packages.sh" "$build" "$source" "$version"
row lintian lintian bash "$tests/check_packages.sh" "$build" "$source" "$version" lintian
row node nodejs bash "$source/web/test/run.sh" "$build/web/page" module /dev/null
row chromium chromium bash "$source/web/test/run.sh" "$build/web/page" page /dev/null
notes=$(mktemp -d)
trap 'rm -rf "$notes"' EXIT
env -u CI SKIP_NOTES="$notes" STACKPOLY_HIDE_TOOLS="chromium node em++" \
  bash "$source/web/test/run.sh" "$build/web/page" page /dev/null >/dev/null 2>&1
env -u CI SKIP_NOTES="$notes" STACKPOLY_HIDE_TOOLS=lintian \
  bash "$tests/check_packages.sh" "$build" "$source" "$version" lintian >/dev/null 2>&1
out=$(sh "$tests/ctest_around.sh" after "$build" "$notes")
if ! grep -qxE "Skipped for want of chromium, em\+\+, lintian, node(, playwright-core)?; to run every check:" <<<"$out" ||
  ! grep -qxE "  apt-get install -y chromium emscripten lintian nodejs( && npm ci --prefix .*web)? && cmake .*" <<<"$out"; then
  echo "without chromium, node, em++ and lintian, ctest's closing lines do not name all four and the one command that installs them: $out"
  status=1
fi
exit $status
