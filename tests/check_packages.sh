#!/usr/bin/env bash
# Builds the packages with cpack and checks them.  Without CHECK, or with CHECK "contents": the
# .deb holds the three tools and their manual pages under /usr, the .tar.gz right under its top
# folder; the .deb, unpacked into a scratch root, runs the example and checks generated cases;
# its changelog is of this version, and the links of its README lead to files it holds.  With CHECK "lintian": lintian has no error or warning for the .deb.  A missing dpkg-deb or
# lintian skips the check (see optional.sh), and fails it under CI=true.
# Usage: check_packages.sh BUILD_DIR SOURCE_DIR VERSION [contents|lintian]
set -euo pipefail
build=$1 source=$2 version=$3 check=${4:-contents}
. "$(dirname "$0")/optional.sh"
need dpkg-deb dpkg "the packages cannot be built"
[ "$check" = lintian ] && need lintian lintian "the .deb cannot be checked"
needs_met
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$check" = lintian ]; then
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
  deb=$(ls "$work"/*.deb)
  # lintian prints a line starting with E: for each error and W: for each warning; with
  # --fail-on none it exits non-zero only when it cannot run.
  status=0
  report=$(lintian --fail-on none "$deb" 2>&1) || status=$?
  [ "$status" -eq 0 ] || { echo "lintian could not check the .deb:"; echo "$report"; exit 1; }
  if grep -E '^[EW]: ' <<<"$report"; then
    echo "lintian finds the errors and warnings above in the .deb"
    exit 1
  fi
  echo "lintian finds no error or warning in $(basename "$deb")"
  exit 0
fi

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
deb=$(ls "$work"/*.deb)
tgz=$(ls "$work"/*.tar.gz)
echo "built $(basename "$deb") and $(basename "$tgz")"

expect() { # LISTING FOLDER NAME...: each FOLDER/NAME is a line of the listing
  local listing=$1 folder=$2
  shift 2
  for name in "$@"; do
    grep -qxF -- "$folder/$name" <<<"$listing" || {
      echo "missing $folder/$name in:"
      echo "$listing"
      exit 1
    }
  done
}
wanted=(bin/stackpoly bin/stackvm bin/stackpoly-cases share/man/man1/stackpoly.1.gz
  share/man/man1/stackvm.1.gz share/man/man1/stackpoly-cases.1.gz
  share/doc/stackpoly/examples/road.in share/doc/stackpoly/README.md
  share/doc/stackpoly/docs/contributing.md share/doc/stackpoly/docs/performance.md)
expect "$(dpkg-deb --fsys-tarfile "$deb" | tar -t)" ./usr "${wanted[@]}"
expect "$(tar -tzf "$tgz")" "$(basename "$tgz" .tar.gz)" "${wanted[@]}"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "wrong version in the .deb"; exit 1; }

root="$work/root"
dpkg -x "$deb" "$root"
got=$("$root/usr/bin/stackpoly" <"$source/examples/road.in" | "$root/usr/bin/stackvm" 0 1 2 3 4)
[ "$got" = "0 5 0 -7 0" ] || { echo "the packaged tools gave: $got"; exit 1; }
"$root/usr/bin/stackpoly-cases" -n 100 >"$work/cases.in"
"$root/usr/bin/stackpoly" <"$work/cases.in" | "$root/usr/bin/stackvm" --check "$work/cases.in"
"$root/usr/bin/stackpoly" <"$source/examples/road.in" | cmp - "$source/tests/fixtures/road.expected"
# Every relative link of the installed README and docs/ leads to a file installed with them.
doc="$root/usr/share/doc/stackpoly"
for page in "$doc"/README.md "$doc"/docs/*.md; do
  for link in $(grep -o '](\([^)#:]*\))' "$page" | sed 's/^](\(.*\))$/\1/'); do
    [ -f "$(dirname "$page")/$link" ] || {
      echo "${page#"$root"} links to $link, which the .deb does not hold"
      exit 1
    }
  done
done
latest=$(gzip -dc "$root/usr/share/doc/stackpoly/changelog.gz" | sed -n 1p)
[[ $latest == "stackpoly ($version) "* ]] || {
  echo "the changelog's latest entry is not $version: $latest"
  exit 1
}
echo "both packages hold the tools and manual pages, and the .deb runs the example"
