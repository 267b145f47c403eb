#!/usr/bin/env bash
# Frames natively on Wayland: never faster than the output shows them (at its refresh, and
# when that changes), none while the window is on a hidden workspace, at most --max-fps; the
# sleep timer burns the fire down, lets the display sleep and quits, on time even on a hidden
# workspace, and SIGTERM quits; both save the settings.
#
# Frames are the buffers the program attaches to its view's surface, as WAYLAND_DEBUG logs
# them. The bounds are generous on purpose: a busy machine draws fewer frames, never more, so
# the upper ones cannot fail by chance, and a fault (drawing unpaced, or on while hidden) gives
# several times as many.
source "$(dirname "$0")/session.sh"
session_start

# Frames over about SECONDS (default 3), and on until at least MIN (default 0) have come, as
# long as a busy machine takes: COUNTED frames in ELAPSED seconds.
count_frames() {
  local f0 t0
  f0=$(frames)
  t0=$(now)
  sleep "${1:-3}"
  wait_for "[ \$(frames) -ge $((f0 + ${2:-0})) ]"
  COUNTED=$(($(frames) - f0))
  ELAPSED=$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
}
# Fails unless at least MIN frames come, and no more than RATE a second allow (a tenth more,
# and a few for the moments at either end of the count): how fast it draws is a figure, not a
# test.
within() {
  local rate=$1 min=$2 what=$3
  count_frames 3 "$min"
  echo "$what: $COUNTED frames in $ELAPSED s (at most $rate a second)"
  awk -v n="$COUNTED" -v t="$ELAPSED" -v r="$rate" 'BEGIN { exit !(n <= r * t * 1.1 + 4) }' ||
    fail "$what: $COUNTED frames in $ELAPSED s, faster than $rate a second"
}
refresh() { output_field '.current_mode.refresh / 1000 | floor'; }
parts() {
  read -r X Y W H < <(geometry)
  VIEW="$X $((Y + H - 633)) $W 633"
}
setting() { sed -n "s/^$1=//p" "$USER_HOME/.emberlyn"; }
# The window went with no frame callback still to come for a surface of its own, as the
# client's log shows: Qt 6.4 frees a callback that arrives while its window is destroyed twice,
# and aborts, so a fire seen until it quits must let its last one come in first.
settled() {
  awk -v what="$1" '
    match($0, /-> wl_surface@[0-9]+\.frame\(new id wl_callback@[0-9]+\)/) {
      split(substr($0, RSTART, RLENGTH), f, /[@.)]/)
      surface = f[2]; callback = f[4]
      pending[surface] = callback; owner[callback] = surface
    }
    match($0, /\] wl_callback@[0-9]+\.done/) {
      split(substr($0, RSTART, RLENGTH), f, /[@.]/)
      if (f[2] in owner) { delete pending[owner[f[2]]]; delete owner[f[2]] }
    }
    match($0, /-> wl_surface@[0-9]+\.destroy\(\)/) {
      split(substr($0, RSTART, RLENGTH), f, /[@.]/)
      if (f[2] in pending) {
        printf "%s: wl_surface@%s destroyed with wl_callback@%s to come\n", what, f[2], pending[f[2]]
        bad = 1
      }
      delete pending[f[2]]
    }
    END { exit bad }' "$WORK/out.log" || {
    grep -E 'wl_surface@[0-9]+\.(frame|destroy)|wl_callback@[0-9]+\.done|wl_subsurface' "$WORK/out.log" |
      tail -n 12 >&2
    fail "$1: a frame callback was still to come as the window went"
  }
}

for renderer in gl software; do
  rm -f "$USER_HOME/.emberlyn"
  start --renderer "$renderer"
  parts
  wait_for "fire_burns '$VIEW'"
  within "$(refresh)" 10 "$renderer at $(refresh) Hz"

  # Out of sight on another workspace: once the frames in flight are in, none at all.
  sway workspace 2
  wait_for '[ "$(view .visible)" = false ]'
  still() {
    count_frames 1
    [ "$COUNTED" = 0 ]
  }
  wait_for still
  count_frames
  echo "$renderer hidden: $COUNTED frames in $ELAPSED s"
  [ "$COUNTED" = 0 ] || fail "$renderer: $COUNTED frames in $ELAPSED s on a hidden workspace"
  sway workspace 1
  wait_for '[ "$(view .visible)" = true ]'
  wait_for '! still'

  if [ $renderer = software ]; then
    # The output slows down: so do the frames.
    sway output "$OUTPUT" mode 1280x720@30Hz
    wait_for '[ "$(refresh)" = 30 ]'
    sleep 0.5
    within 30 10 "$renderer at 30 Hz"
    sway output "$OUTPUT" mode 1280x720@60Hz
    wait_for '[ "$(refresh)" = 60 ]'
  fi

  # SIGTERM quits as the Quit command does: settings saved, exit code 0.
  kill -TERM "$PID"
  finish 0
  settled "$renderer: SIGTERM"
  [ "$(setting MenuRed_Checked)" = 1 ] || fail "$renderer: SIGTERM did not save the settings"
done

# Full screen at most --max-fps frames, whatever the output could show, with the display kept
# awake (one idle inhibitor); then the sleep timer lets the fire burn down, lets the display
# sleep again and quits by itself, saving the settings. The timer runs from the program's start,
# and the fire must be seen burning before it runs out, however slowly a busy machine starts the
# program and takes the pictures: fifteen seconds.
rm -f "$USER_HOME/.emberlyn"
start --full-screen --max-fps 15 --timer 0.25
wait_for '[ "$(view .fullscreen_mode)" = 1 ]'
read -r _ _ SW SH < <(output_geometry)
VIEW="0 0 $SW $SH"
wait_for "fire_burns '$VIEW'"
within 15 5 "--max-fps 15 at $(refresh) Hz"
wait_for '[ "$(view .inhibit_idle)" = true ]'
burnt_down() {
  local file
  file=$(shot dark.ppm)
  read -r x y w h <<<"$VIEW"
  awk -v v="$(mean "$file" "$((w - 100))x$((h - 100))+$((x + 50))+$((y + 50))" red)" \
    'BEGIN { exit !(v < 0.01) }'
}
wait_for burnt_down
finish 0
settled "the sleep timer's quit"
[ "$(setting MenuRed_Checked)" = 1 ] || fail "the sleep timer's quit did not save the settings"
read -r now most < <(inhibitors)
[ "$now" = 0 ] && [ "$most" = 1 ] || fail "after the burn-down: $now inhibitors held, at most $most"

# On a hidden workspace no frame is drawn, and the sleep timer ends all the same, on time: its
# deadline, then the burn-down's thirty seconds. The deadline is set before the window shows, so
# the end falls between the launch and the window's showing, each plus 36 seconds; a second
# more is the exit's own (a sanitizer's leak check among it).
rm -f "$USER_HOME/.emberlyn"
launched=$(now)
start --timer 0.1
shown=$(now)
sway workspace 2
wait_for '[ "$(view .visible)" = false ]'
finish 0
ended=$(now)
echo "hidden: the timer ended $(awk -v a="$launched" -v b="$ended" 'BEGIN { printf "%.2f", b - a }') s after the launch"
awk -v l="$launched" -v s="$shown" -v e="$ended" 'BEGIN { exit !(e >= l + 36 && e <= s + 36 + 3) }' ||
  fail "hidden: ended at $ended, not between $launched and $shown plus 36 s"
[ "$(setting MenuRed_Checked)" = 1 ] || fail "hidden: the sleep timer's quit did not save the settings"
sway workspace 1
