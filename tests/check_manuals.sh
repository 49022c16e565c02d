#!/bin/sh
# Fails when groff has anything to say about a manual page; skipped without groff (see
# optional.sh).  Usage: check_manuals.sh PAGE...
. "$(dirname "$0")/optional.sh"
need groff groff-base "the manual pages cannot be checked"
needs_met
status=0
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
