#!/usr/bin/env bash
# Without an X display the program says so in one line and exits with 1.
source "$(dirname "$0")/lib.sh"
code=0
DISPLAY= "$PROGRAM" >"$WORK/out" 2>"$WORK/err" || code=$?
[ "$code" = 1 ] || fail "exit code $code"
[ "$(wc -l <"$WORK/err")" = 1 ] || { cat "$WORK/err"; fail "not one line"; }
grep -q 'display' "$WORK/err" || fail "says nothing of the display"
