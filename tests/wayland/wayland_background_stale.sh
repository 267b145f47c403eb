#!/usr/bin/env bash
# The background sends the compositor only what changed, and redraws each of its buffers only
# where it went stale: nothing old may be left on the screen. Once a sleep timer's burn-down has
# put the fire out the picture is known exactly, black to the last pixel: first as the compositor
# drew it from the damage alone, where a missed change would linger, then once it drew the whole
# output again from the buffer shown last, where a stale row would come to light.
#
# Frames are the buffers attached to the background's surface, as WAYLAND_DEBUG logs them.
source "$(dirname "$0")/session.sh"
session_start
# The pointer would be drawn into the screenshots: hidden, as it is while nothing moves it.
sway seat '*' hide_cursor 100

alive() { kill -0 "$PID" 2>/dev/null || fail "the program ended: $(tail -n 5 "$WORK/out.log")"; }

# The fire burns across the output: red at the bottom of its middle.
burns() {
  local file w h
  read -r _ _ w h < <(output_geometry)
  file=$(shot burns.ppm)
  awk -v b="$(mean "$file" "$((w / 2))x$((h / 12))+$((w / 4))+$((h - h / 12 - h / 40))" red)" \
    'BEGIN { exit !(b > 0.3) }'
}

# Commits of the surface since it was last given a buffer: the frames in which the picture
# stood still, as a fire that is out does.
still_frames() {
  awk '/ -> wl_surface@[0-9]+\.attach\(/ { n = 0 } / -> wl_surface@[0-9]+\.commit\(/ { n++ }
       END { print n + 0 }' "$WORK/out.log"
}

# Fifteen seconds of fire, then the burn-down, whose fade keeps the program on for half a
# minute: long after the last ember.
: >"$WORK/out.log"
as_user_exec env WAYLAND_DEBUG=client XDG_SESSION_TYPE=wayland "$PROGRAM" --background \
  --timer 0.25 >"$WORK/out.log" 2>&1 &
PID=$!
wait_for 'alive && burns'
echo "the fire burns"
# Half a second of frames with nothing new in them: the burn-down is over.
wait_for 'alive && [ "$(still_frames)" -ge 30 ]' 120
echo "the fire is out: $(still_frames) frames without a new picture"

# Black to the last pixel in the picture (Nth, "as damaged" or "redrawn"), or where is not.
# Half a second of still frames does not mean the fire is out: in the flame's model the burn-down
# stood still that long with embers or sparks still showing in 7 of 40 runs, and was black within
# 3 s of its start in all of them. As they go out the program damages where they were; what is
# stale is never damaged again, so it is still there however long the picture is watched.
black_now() {
  local file w h
  file=$(shot "$1.ppm")
  alive
  read -r _ _ w h < <(output_geometry)
  bright=$(brightest "$file" "${w}x${h}+0+0")
  where=$(convert "$file" -trim -format '%@' info:)
  [ "$bright" = 0 ]
}
black() {
  local bright where end=$((SECONDS + 10))
  until black_now "$1"; do
    [ $SECONDS -lt $end ] ||
      fail "something stale is left on the screen $1 (brightest $bright, within $where)"
    sleep 0.5
  done
  echo "brightest channel over the whole output, $1: $bright"
}
# As the compositor drew it from the damage alone: what the filtering of the stretch spreads
# round a change is damaged too.
black "as damaged"

# A full-screen window over it and gone again: the compositor draws the whole output anew.
as_user_exec weston-terminal >"$WORK/terminal.log" 2>&1 &
TERMINAL=$!
trap 'kill "$TERMINAL" 2>/dev/null || true; session_end' EXIT
terminal() {
  sway_ipc -t get_tree | jq -c --argjson pid "$TERMINAL" "first(.. | objects | select(.pid? == \$pid)) | $1"
}
wait_for '[ "$(terminal .visible)" = true ]'
sway "[pid=$TERMINAL]" fullscreen enable
wait_for '[ "$(terminal .fullscreen_mode)" = 1 ]'
kill "$TERMINAL"
wait "$TERMINAL" 2>/dev/null || true
wait_for '[ -z "$(terminal .pid)" ]'
trap session_end EXIT
black "redrawn"
kill -TERM "$PID"
finish 0
echo "PASS"
