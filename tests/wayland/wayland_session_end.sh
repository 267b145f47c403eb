#!/usr/bin/env bash
# A sway session that ends without the window being closed keeps what the user chose, as a
# close does: SIGHUP at logout, and swaymsg exit, the way sway users log out, which breaks the
# program's connection, natively on Wayland and on the X server (XWayland) alike.
# The hangup keeps its own action for the programs started here, even if the tests run under
# nohup.
[ -n "${HUP_DEFAULT:-}" ] || HUP_DEFAULT=1 exec env --default-signal=HUP bash "$0" "$@"
SWAY_XWAYLAND=enable
source "$(dirname "$0")/session.sh"
X_PID=
trap '[ -n "$X_PID" ] && kill -9 "$X_PID" 2>/dev/null; session_end' EXIT
session_start
about() {
  sway_ipc -t get_tree | jq -r --argjson pid "$PROGRAM_PID" \
    "first(.. | objects | select(.pid? == \$pid and .name == \"About Emberlyn\")) | $1"
}

# Yellow and mute through the menus by their letters, as a user chooses them, in the window
# of PROGRAM_PID. The About box coming and going afterwards shows that the program has taken
# every key before it.
choose() {
  if [ -n "${X_DISPLAY:-}" ]; then
    xkeys alt+l y
    xkeys alt+s m
    xkeys alt+h a
    wait_for '[ "$(about .focused)" = true ]'
    xkeys Return
  else
    keys -M alt l -m alt -s 300 y
    keys -M alt s -m alt -s 300 m
    keys -M alt h -m alt -s 300 a
    wait_for '[ "$(about .focused)" = true ]'
    keys -k Return
  fi
  wait_for '[ -z "$(about .name)" ]'
  wait_for '[ "$(view .focused)" = true ]'
}
# Keys on XWayland's own display, which the keys of a virtual keyboard (wtype) do not reach.
xkeys() { as_user env DISPLAY="$X_DISPLAY" xdotool key --delay 150 "$@"; sleep 0.3; }
# Whether the settings file in home $2 holds the choices.
kept() {
  local file=$2/.emberlyn
  [ "$(sed -n 's/^MenuYellow_Checked=//p' "$file")" = 1 ] &&
    [ "$(sed -n 's/^MenuRed_Checked=//p' "$file")" = 0 ] &&
    [ "$(sed -n 's/^MenuMute_Checked=//p' "$file")" = 1 ] ||
    fail "$1 lost the choices: $(cat "$file" 2>&1)"
}

# SIGHUP saves and quits as SIGTERM does.
start
choose
kill -HUP "$PID"
finish 0
kept SIGHUP "$USER_HOME"

# swaymsg exit: the compositor goes, and XWayland with it. Qt ends each program with 1, its
# window never closed. The one on XWayland has a home of its own.
rm "$USER_HOME/.emberlyn"
sway_ipc exec "echo \$DISPLAY >$USER_HOME/display" >/dev/null
wait_for '[ -s "$USER_HOME/display" ]'
X_HOME=$USER_HOME/x
as_user mkdir "$X_HOME"
X_DISPLAY=$(cat "$USER_HOME/display")
as_user_exec env ALSOFT_DRIVERS=null QT_QPA_PLATFORM=xcb DISPLAY="$X_DISPLAY" HOME="$X_HOME" \
  "$PROGRAM" >"$WORK/x.log" 2>&1 &
X_PID=$!
PROGRAM_PID=$X_PID
wait_for '[ "$(view .focused)" = true ]'
choose
X_DISPLAY=
start
choose
sway_ipc exit >/dev/null 2>&1 || true
finish 1
kept "swaymsg exit" "$USER_HOME"
PID=$X_PID X_PID=
finish 1
kept "swaymsg exit, on XWayland" "$X_HOME"
# The sanitizers' reports end a program with 1 as well.
! grep -E 'Sanitizer|runtime error' "$WORK/out.log" "$WORK/x.log" || fail "a sanitizer's report"
