#!/usr/bin/env bash
# A session that ends without the window being closed keeps what the user chose, as a close
# does: SIGHUP at logout (but under nohup), and the X server going away under the program. The
# screensaver, ended either way, still writes nothing.
# The hangup keeps its own action for the programs started here, even if the tests run under
# nohup.
[ -n "${HUP_DEFAULT:-}" ] || HUP_DEFAULT=1 exec env --default-signal=HUP bash "$0" "$@"
source "$(dirname "$0")/lib.sh"
XVFB=$(pgrep -P "$PPID" -x Xvfb) || fail "not run under the test's own X server"
SAVER_PID= HOST_PID=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; [ -n "$SAVER_PID" ] && kill -9 "$SAVER_PID" 2>/dev/null
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
key() { sed -n "s/^$1=//p" "$HOME/.emberlyn"; }

# Yellow and mute through the menus, as a user chooses them. The About box coming and going
# afterwards shows that the program has taken every key before it.
choose() {
  menu 2 5        # Flame, Yellow
  menu 3 0        # Sound, Mute
  menu 4 2        # Help, About...
  wait_about_focused
  keys Return
  wait_about_closed
}
kept() {
  [ "$(key MenuYellow_Checked)" = 1 ] && [ "$(key MenuRed_Checked)" = 0 ] &&
    [ "$(key MenuMute_Checked)" = 1 ] || fail "$1 lost the choices: $(cat "$HOME/.emberlyn" 2>&1)"
}

# A screensaver in an xlogo window, with a home of its own and no settings file in it.
saver() {
  xlogo -title "saver host" -geometry 300x200+60+60 >/dev/null 2>&1 &
  HOST_PID=$!
  local host=
  wait_for 'host=$(xdotool search --onlyvisible --name "^saver host$" 2>/dev/null | head -n1); [ -n "$host" ]'
  mkdir -p "$WORK/saver"
  HOME=$WORK/saver "$PROGRAM" --window-id "$host" >"$WORK/saver.log" 2>&1 &
  SAVER_PID=$!
  wait_for 'fire_drawn "$host"'
}
# Waits for the screensaver's end with the given exit code; it must have written nothing.
saver_ended() {
  local code=0
  wait_for '! kill -0 "$SAVER_PID" 2>/dev/null'
  wait "$SAVER_PID" || code=$?
  SAVER_PID=
  [ "$code" = "$2" ] || { cat "$WORK/saver.log" >&2; fail "$1: the screensaver's exit code $code"; }
  [ ! -e "$WORK/saver/.emberlyn" ] || fail "$1: the screensaver wrote a settings file"
}

# SIGHUP saves and quits as SIGTERM does.
start
choose
kill -HUP "$PID"
finish 0
kept SIGHUP
# Started through nohup, it outlives the hangup: the choices are made after it.
rm "$HOME/.emberlyn"
printf '#!/bin/sh\nexec nohup "%s"\n' "$PROGRAM" >"$WORK/nohup-emberlyn"
chmod +x "$WORK/nohup-emberlyn"
start "$WORK/nohup-emberlyn"
kill -HUP "$PID"
choose
keys ctrl+q
finish 0
kept "Quit after an ignored SIGHUP"
saver
kill -HUP "$SAVER_PID"
saver_ended SIGHUP 0
kill "$HOST_PID"
wait "$HOST_PID" 2>/dev/null || true
HOST_PID=

# The X server going away: Qt ends the program with 1, the window never closed; the screensaver
# beside it ends with it.
rm "$HOME/.emberlyn"
saver
start
choose
kill -TERM "$XVFB"
HOST_PID=
finish 1
kept "the X server's end"
saver_ended "the X server's end" 1
# The sanitizers' reports end a program with 1 as well.
! grep -E 'Sanitizer|runtime error' "$WORK/out.log" "$WORK/saver.log" || fail "a sanitizer's report"
