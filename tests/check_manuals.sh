#!/bin/sh
# Fails when groff has anything to say about a manual page.  Usage: check_manuals.sh GROFF PAGE...
groff=$1
shift
status=0
for page in "$@"; do
  warnings=$("$groff" -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
done
exit $status
