#!/usr/bin/env bash
# Full screen keeps the display awake: a private session bus with a stand-in
# screen saver service that logs what it is asked to hold.
source "$(dirname "$0")/lib.sh"
STANDIN=$(dirname "$0")/../screensaver_standin.py
BUS= SERVICE= OTHER=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null || true; [ -n "$SERVICE" ] && kill "$SERVICE" 2>/dev/null || true
  [ -n "$OTHER" ] && kill "$OTHER" 2>/dev/null || true
  [ -n "$BUS" ] && kill "$BUS" 2>/dev/null || true; rm -rf "$WORK"' EXIT

dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/bus" >/dev/null 2>&1 &
BUS=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/bus"
wait_for "[ -S '$WORK/bus' ]"

LOG=$WORK/service.log
service() { # [--portal|--fail|--silent|--first-cookie N]
  [ -n "$SERVICE" ] && { kill "$SERVICE"; wait "$SERVICE" 2>/dev/null || true; }
  rm -f "$LOG"
  /usr/bin/python3 "$STANDIN" "$LOG" "$@" &
  SERVICE=$!
  wait_for "grep -q ready '$LOG' 2>/dev/null"
}
no_service() {
  [ -n "$SERVICE" ] && { kill "$SERVICE"; wait "$SERVICE" 2>/dev/null || true; }
  SERVICE=
}
# Inhibitions held now, by the service's own count.
held() { awk '$1 == "inhibit" || $1 == "release" { n = $3 } END { print n + 0 }' "$LOG"; }
held_is() { [ "$(held)" = "$1" ]; }
check_log() {
  ! grep -q '^bad' "$LOG" || fail "released an inhibition not held: $(cat "$LOG")"
  awk '$1 == "inhibit" && $3 > 1 { exit 1 }' "$LOG" || fail "more than one held: $(cat "$LOG")"
}
run() { # ARGS...: the program with these arguments, through start
  printf '#!/bin/sh\nexec %q' "$PROGRAM" >"$WORK/run"
  [ $# = 0 ] || printf ' %q' "$@" >>"$WORK/run"
  chmod +x "$WORK/run"
  start "$WORK/run"
}
# Out of full screen and back, then Ctrl+Q: released, held again, released at the end.
toggle_and_quit() {
  keys Escape
  wait_for "held_is 0"
  keys F11
  wait_for "held_is 1"
  keys ctrl+q
  finish 0
  wait_for "held_is 0"
  check_log
}
complaints() { grep -c 'cannot keep the display awake' "$WORK/out.log" || true; }

# Through every way in and out of full screen, each step taken once the
# window manager has carried out the last.
read -r sw sh < <(screen_size)
is_full() { read -r x y w h < <(geometry); [ "$x $y $w $h" = "0 0 $sw $sh" ]; }
wm_state() { xprop -id "$WINDOW" WM_STATE | awk '/window state/ {print $NF}'; }
service
run --full-screen
wait_for "held_is 1"
grep -q '^inhibit 1 1 Emberlyn|[A-Za-z]' "$LOG" || fail "not asked as Emberlyn with a reason: $(cat "$LOG")"
wait_for is_full
# Asked once the window had settled full screen: one inhibition, nothing released on the way.
sleep 1
[ "$(grep -c '^inhibit' "$LOG")" = 1 ] && ! grep -q '^release' "$LOG" ||
  fail "a full screen start asked more than once: $(cat "$LOG")"
keys Escape
wait_for "held_is 0"
wait_for "! is_full"
keys F11
wait_for "held_is 1"
wait_for is_full
xdotool windowminimize "$WINDOW"
wait_for "[ \"\$(wm_state)\" = Iconic ]"
wait_for "held_is 0"
xdotool windowactivate "$WINDOW" 2>/dev/null || xdotool windowmap "$WINDOW"
wait_for "[ \"\$(wm_state)\" = Normal ]"
wait_for "held_is 1"
# Out of sight behind another active window as large as the screen, and on another desktop.
xlogo -title cover -geometry "${sw}x${sh}+0+0" >/dev/null 2>&1 &
OTHER=$!
wait_for 'COVER=$(xdotool search --onlyvisible --name "^cover$" 2>/dev/null | head -n1); [ -n "$COVER" ]'
xdotool windowactivate "$COVER" 2>/dev/null || true
wait_for "held_is 0"
kill "$OTHER"
wait "$OTHER" 2>/dev/null || true
OTHER=
xdotool windowactivate "$WINDOW" 2>/dev/null || true
wait_for "held_is 1"
[ "$(xdotool get_num_desktops)" -ge 2 ] || xdotool set_num_desktops 2
xdotool set_desktop 1
wait_for "held_is 0"
xdotool set_desktop 0
wait_for "held_is 1"
keys ctrl+q
finish 0
wait_for "held_is 0"
check_log
[ "$(complaints)" = 0 ] || fail "complained with the service there"

# No service when the hold is wanted: it is taken from the screen saver as soon as that comes.
no_service
run --full-screen
wait_for '[ "$(complaints)" = 1 ]'
service
wait_for "held_is 1"
grep -q '^inhibit 1 1 Emberlyn|' "$LOG" || fail "not asked of the screen saver: $(cat "$LOG")"
toggle_and_quit

# The service restarts under a held inhibition: taken again from the new one, which never
# hears the old one's cookie (its own are counted from 100).
service
run --full-screen
wait_for "held_is 1"
LOG=$WORK/restarted.log
service --first-cookie 100
wait_for "held_is 1"
grep -q '^inhibit 100 1 ' "$LOG" || fail "not taken again from the new service: $(cat "$LOG")"
toggle_and_quit
LOG=$WORK/service.log

# A service that never answers: quitting does not wait for it (how long it took is a figure,
# not a test), and nothing is left held.
service --silent
run --full-screen
wait_for "grep -q '^asked' '$LOG'"
t0=$(date +%s%N)
xdotool key ctrl+q
for _ in $(seq 3000); do kill -0 "$PID" 2>/dev/null || break; sleep 0.01; done
echo "quitting with an unanswered hold took $((($(date +%s%N) - t0) / 1000000)) ms" >&2
finish 0
held_is 0 || fail "left held: $(cat "$LOG")"

# Fifty-one quick toggles from a window: never two held, and the one the last
# toggle wants once it has settled. Whether the states between were held at
# all depends on how long each lasted, so only the end is asked for.
service
run
normal=$(geometry)
# The hold is decided once a state has lasted half a second, and the program says nothing when it
# decides not to hold: the window is left as it is for twice that, from when it showed.
wait_for '[ $((($(date +%s%N) - SHOWN) / 1000000)) -ge 1000 ]'
! grep -q '^inhibit' "$LOG" || fail "held in a window"
for _ in $(seq 51); do xdotool key --delay 0 F11; sleep 0.05; done
wait_for is_full
wait_for "held_is 1"
sleep 1
held_is 1 || fail "the hold did not stay after the toggles: $(cat "$LOG")"
keys F11
wait_for "[ \"\$(geometry)\" = '$normal' ]"
wait_for "held_is 0"
sleep 1
held_is 0 || fail "an inhibition held after the toggles: $(cat "$LOG")"
check_log
keys ctrl+q
finish 0

# A plain X session, no service on the bus: a full-screen fire keeps the X server's own saver
# off, as a video player does, and lets it come again once it leaves full screen. The saver
# comes after a second of no input; the fire must keep it away for three.
saver() { /usr/bin/python3 "$(dirname "$0")/../x_saver.py" "$@"; }
idle_for() { [ "$(saver | cut -d' ' -f2)" -ge "$1" ]; }
no_service
run --full-screen
wait_for is_full
# The hold is decided: the session bus's part of it fails, and says so.
wait_for '[ "$(complaints)" = 1 ]'
saver timeout 1
wait_for 'idle_for 3000'
[ "$(saver | cut -d' ' -f1)" != on ] || fail "the X server's saver came over a full-screen fire"
keys Escape
wait_for '! is_full'
wait_for '[ "$(saver | cut -d" " -f1)" = on ]'
saver timeout 0
saver reset
keys ctrl+q
finish 0

# Only the desktop portal there: its idle inhibition, named after the window.
service --portal
run --full-screen
wait_for "held_is 1"
grep -Eq "^inhibit 1 1 portal\|x11:[0-9a-f]+\|8\|[A-Za-z]" "$LOG" || fail "portal asked wrongly: $(cat "$LOG")"
toggle_and_quit

# A service that refuses, none at all, and no bus: one line at most, and the
# fire burns and toggles as ever.
for setup in refusing absent nobus; do
  case $setup in
    refusing) service --fail ;;
    absent) no_service ;;
    nobus) export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-such-bus" ;;
  esac
  run --full-screen
  [ $setup = refusing ] && wait_for "grep -q refused '$LOG'"
  keys Escape F11 Escape
  # Back in the window, burning.
  wait_for "awk -v r=\"\$(mean 700x60+50+560 red)\" 'BEGIN { exit !(r > 0.2) }'"
  keys ctrl+q
  finish 0
  [ "$(complaints)" -le 1 ] || fail "more than one complaint with the service $setup"
  [ $setup != refusing ] || [ "$(complaints)" = 1 ] || fail "the refusal went unmentioned"
  # Qt's own notes about the test machine aside.
  [ "$(grep -vc '^QStandardPaths' "$WORK/out.log")" -le 1 ] ||
    fail "more output with the service $setup: $(cat "$WORK/out.log")"
done
