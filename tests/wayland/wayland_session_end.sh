#!/usr/bin/env bash
# A sway session that ends without the window being closed keeps what the user chose, as a
# close does: SIGHUP at logout, and swaymsg exit, the way sway users log out, which leaves the
# program with a broken connection.
source "$(dirname "$0")/session.sh"
session_start
setting() { sed -n "s/^$1=//p" "$USER_HOME/.emberlyn"; }
about() {
  sway_ipc -t get_tree | jq -r --argjson pid "$PROGRAM_PID" \
    "first(.. | objects | select(.pid? == \$pid and .name == \"About Emberlyn\")) | $1"
}

# Yellow and mute through the menus by their letters, as a user chooses them. The About box
# coming and going afterwards shows that the program has taken every key before it.
choose() {
  keys -M alt l -m alt -s 300 y
  keys -M alt s -m alt -s 300 m
  keys -M alt h -m alt -s 300 a
  wait_for '[ "$(about .focused)" = true ]'
  keys -k Return
  wait_for '[ -z "$(about .name)" ]'
  wait_for '[ "$(view .focused)" = true ]'
}
kept() {
  [ "$(setting MenuYellow_Checked)" = 1 ] && [ "$(setting MenuRed_Checked)" = 0 ] &&
    [ "$(setting MenuMute_Checked)" = 1 ] ||
    fail "$1 lost the choices: $(cat "$USER_HOME/.emberlyn" 2>&1)"
}

# SIGHUP saves and quits as SIGTERM does.
start
choose
kill -HUP "$PID"
finish 0
kept SIGHUP

# swaymsg exit: Qt ends the program with 1 when the compositor goes, the window never closed.
rm "$USER_HOME/.emberlyn"
start
choose
sway_ipc exit >/dev/null 2>&1 || true
finish 1
kept "swaymsg exit"
# The sanitizers' reports end a program with 1 as well.
! grep -E 'Sanitizer|runtime error' "$WORK/out.log" || fail "a sanitizer's report"
