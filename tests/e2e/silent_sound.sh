#!/usr/bin/env bash
# Without a sound device the program starts, burns and quits all the same.
for drivers in null no-such-driver; do
  ALSOFT_DRIVERS=$drivers bash -c '
    source "$(dirname "$0")/lib.sh"
    start "$PROGRAM" 1
    red=$(mean "700x60+50+560" red)
    awk -v r="$red" "BEGIN { exit !(r > 0.2) }" || fail "no fire with drivers=$ALSOFT_DRIVERS"
    menu 3 0
    keys ctrl+q
    finish 0' "$(dirname "$0")/lib.sh" "$1"
done
