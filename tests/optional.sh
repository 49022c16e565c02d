# Sourced by the checks that need a tool only some machines have.  `need TOOL PACKAGE WHAT`
# returns when TOOL is on the PATH; `missing NAME LINE` is the same verdict for something else
# that is missing (LINE says what to install).  On a developer's machine the check is then
# skipped (exit 77, which ctest reports as skipped) with one line naming what to install, kept
# in $SKIP_NOTES for ctest to show at the end of its run; under CI=true it fails instead, so that
# CI never passes on a check it did not make.  STACKPOLY_HIDE_TOOLS, a list of tool names,
# makes those count as missing, so that this very rule can be tested.
missing() {
  local name=$1 line=$2
  if [ "${CI:-}" = true ]; then
    echo "$line"
    exit 1
  fi
  echo "skipped: $line"
  if [ -n "${SKIP_NOTES:-}" ]; then
    mkdir -p "$SKIP_NOTES" && echo "$line" >"$SKIP_NOTES/$name"
  fi
  exit 77
}

need() {
  local tool=$1 package=$2 what=$3
  case " ${STACKPOLY_HIDE_TOOLS:-} " in
    *" $tool "*) ;;
    *) command -v "$tool" >/dev/null && return 0 ;;
  esac
  missing "$tool" "$tool is missing, so $what: install it (apt-get install -y $package)"
}
