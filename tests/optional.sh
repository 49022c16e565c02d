# Sourced by the checks that need a tool only some machines have.  A check names everything it
# needs, then calls `needs_met`, which returns when nothing is missing:
#   need TOOL PACKAGE WHAT   TOOL must be on the PATH (PACKAGE, the Debian package that holds
#                            it; WHAT, what cannot be done without it);
#   found TOOL               whether TOOL is on the PATH, for a need that depends on it;
#   lack NAME INSTALL LINE   something else is missing: LINE says what, INSTALL is the command
#                            that installs it (empty when LINE says what to do).
# With something missing, the check is skipped (exit 77, which ctest reports as skipped) with a
# line for each missing thing, kept in $SKIP_NOTES for ctest to gather into one line and one
# install command at the end of its run; under CI=true it fails instead, so that CI never passes
# on a check it did not make.  STACKPOLY_HIDE_TOOLS, a list of tool names, makes those count as
# missing, so that this very rule can be tested.
lacking=

found() {
  case " ${STACKPOLY_HIDE_TOOLS:-} " in
    *" $1 "*) return 1 ;;
  esac
  command -v "$1" >/dev/null
}

lack() {
  lacking=yes
  if [ -n "$2" ]; then
    set -- "$1" "$2" "$3: install it ($2)"
  fi
  if [ "${CI:-}" = true ]; then
    echo "$3"
  else
    echo "skipped: $3"
  fi
  if [ -n "${SKIP_NOTES:-}" ]; then
    mkdir -p "$SKIP_NOTES" && printf '%s\n%s\n' "$2" "$3" >"$SKIP_NOTES/$1"
  fi
}

need() {
  found "$1" || lack "$1" "apt-get install -y $2" "$1 is missing, so $3"
}

needs_met() {
  [ -z "$lacking" ] && return 0
  [ "${CI:-}" = true ] && exit 1
  exit 77
}
