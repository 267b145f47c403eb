#!/usr/bin/env bash
# Without a sound device the program starts, burns and quits all the same.
for drivers in null no-such-driver; do
  ALSOFT_DRIVERS=$drivers bash -c '
    source "$(dirname "$0")/lib.sh"
    start "$PROGRAM" 1
    # However long a busy machine takes to draw the flame up: waited for, not looked at once.
    burning() { awk -v r="$(mean "700x60+50+560" red)" "BEGIN { exit !(r > 0.2) }"; }
    echo "drivers=$ALSOFT_DRIVERS: waiting for the fire"
    wait_for burning
    menu 3 0
    keys ctrl+q
    finish 0' "$(dirname "$0")/lib.sh" "$1"
done
