#!/usr/bin/env bash
# The fire as the desktop's background natively on Wayland: on every output in the saved
# colour, each output its own fire, under the windows, on an output that comes later, on the
# one output asked for; no frames while a full-screen window covers it; SIGTERM and the
# compositor going away end it with exit 0 and the settings untouched; an unknown output and a
# compositor without the layer shell are refused in one line each.
#
# Frames are the buffers attached to the background's surfaces, as WAYLAND_DEBUG logs them.
source "$(dirname "$0")/session.sh"
session_start
second_output

# Starts the background, which shows no window of its own.
start_background() {
  # Emptied before the program starts: the job's own redirection comes in its own time, and
  # the last run's log would tell of frames this one has not drawn.
  : >"$WORK/out.log"
  as_user_exec env WAYLAND_DEBUG=client XDG_SESSION_TYPE=wayland "$PROGRAM" --background "$@" \
    >"$WORK/out.log" 2>&1 &
  PID=$!
}

# The fire burns across the whole of an output: the bottom of its left, middle and right
# thirds is red, the top of the output dark.
burns_on() {
  local file w h part x bottom top
  read -r _ _ w h < <(output_geometry "$1")
  file=$SHOTS/$1.ppm
  as_user grim -t ppm -o "$1" - >"$file" || return 1
  top=$(mean "$file" "$((w - 20))x$((h / 10))+10+$((h / 20))" red)
  echo "$1: top $top" >"$WORK/fire.txt"
  awk -v t="$top" 'BEGIN { exit !(t < 0.02) }' || return 1
  for part in 0 1 2; do
    x=$((part * w / 3 + 10))
    bottom=$(mean "$file" "$((w / 3 - 20))x$((h / 12))+$x+$((h - h / 12 - h / 40))" red)
    echo "$1: top $top, bottom third $part $bottom" >"$WORK/fire.txt"
    awk -v b="$bottom" 'BEGIN { exit !(b > 0.3) }' || return 1
  done
}

# Nothing of the fire on an output: its lower part is as green as it is red (sway's grey).
no_fire_on() {
  local file w h part r g
  read -r _ _ w h < <(output_geometry "$1")
  file=$SHOTS/$1-none.ppm
  as_user grim -t ppm -o "$1" - >"$file" || return 1
  part="$((w - 20))x$((h / 3))+10+$((h / 2))"
  r=$(mean "$file" "$part" red)
  g=$(mean "$file" "$part" green)
  echo "$1: red $r, green $g" >"$WORK/fire.txt"
  awk -v r="$r" -v g="$g" 'BEGIN { exit !(r - g < 0.02) }'
}

# Green over red across the fire-coloured lower part of an output: the colour's hue.
hue_on() {
  local file w h part
  read -r _ _ w h < <(output_geometry "$1")
  file=$SHOTS/$1-hue.ppm
  as_user grim -t ppm -o "$1" - >"$file" || fail "grim failed"
  part="$((w - 20))x$((h / 3))+10+$((h / 2))"
  awk -v r="$(mean "$file" "$part" red)" -v g="$(mean "$file" "$part" green)" \
    'BEGIN { printf "%.3f", g / r }'
}

# Buffers attached to each of the program's surfaces so far, "SURFACE COUNT" a line.
attached() {
  grep -o ' -> wl_surface@[0-9]*\.attach(' "$WORK/out.log" | sort | uniq -c |
    awk '{ print $3, $1 }' | sort
}

# Refused in one line, saying what is wrong: an output that is not there (exit 2).
start_background --output NOSUCH-7
finish 2
[ "$(wc -l <"$WORK/out.log")" -ge 1 ] || fail "no error"
line=$(grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$WORK/out.log")
echo "unknown output: $line"
[ "$(echo "$line" | wc -l)" = 1 ] && [[ $line == *"NOSUCH-7"* ]] && [[ $line == *"HEADLESS-1"* ]] ||
  fail "unknown output: $line"
# A name with a line break in it is shown escaped, on the same one line.
start_background --output $'NO\nSUCH'
finish 2
line=$(grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$WORK/out.log")
echo "unknown output with a line break: $line"
[ "$(echo "$line" | wc -l)" = 1 ] && [[ $line == *"'NO\\nSUCH'"* ]] || fail "line break: $line"
# The background here is drawn by the CPU: OpenGL asked for is refused in one line.
start_background --renderer gl
finish 2
line=$(grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$WORK/out.log")
echo "OpenGL asked for: $line"
[ "$(echo "$line" | wc -l)" = 1 ] && [[ $line == *"--renderer gl"* ]] || fail "gl: $line"

settings=$USER_HOME/.emberlyn
# The default red first, then yellow as saved, with what the window would keep beside it.
alive() { kill -0 "$PID" 2>/dev/null || fail "the program ended: $(tail -n 5 "$WORK/out.log")"; }
wait_burns() { wait_for "alive && burns_on $1"; }
rm -f "$settings"
start_background
wait_burns HEADLESS-1
wait_burns "$SECOND"
RED_HUE=$(hue_on HEADLESS-1)
# Each output its own fire, not a mirror: frozen, the two outputs' last pictures are as far
# apart as two fires are.
kill -STOP "$PID"
as_user grim -t ppm -o HEADLESS-1 - >"$SHOTS/first.ppm" || fail "grim failed"
as_user grim -t ppm -o "$SECOND" - >"$SHOTS/second.ppm" || fail "grim failed"
kill -CONT "$PID"
apart=$(python3 "$WAYLAND_TESTS/picture.py" apart "$SHOTS/first.ppm" "$SHOTS/second.ppm")
echo "the two outputs' fires apart: $apart"
# Two fires of the flame's model are 0.06 to 0.12 apart; a mirror's pictures 0.002.
awk -v a="$apart" 'BEGIN { exit !(a > 0.03) }' || fail "the outputs show one fire: $apart apart"
kill -TERM "$PID"
finish 0
[ ! -e "$settings" ] || fail "the background wrote a settings file"

printf '%s\r\n' '; kept as it is' '[TApplication.FormSettings]' 'MenuRed_Checked=0' \
  'MenuYellow_Checked=1' 'TrackBarFlameWidth_Position=100' '' '[Other]' 'Key = value' >"$settings"
chmod 644 "$settings"
cp "$settings" "$WORK/settings.before"
start_background
wait_burns HEADLESS-1
wait_burns "$SECOND"
YELLOW_HUE=$(hue_on HEADLESS-1)
echo "green over red in the fire: red $RED_HUE, yellow $YELLOW_HUE"
awk -v r="$RED_HUE" -v y="$YELLOW_HUE" 'BEGIN { exit !(y > r + 0.1) }' ||
  fail "the saved yellow does not show: green over red $YELLOW_HUE, red's $RED_HUE"

# No keyboard, no exclusive zone, and the whole output on the background layer.
grep -q 'zwlr_layer_shell_v1@[0-9]*\.get_layer_surface(new id zwlr_layer_surface_v1@[0-9]*, wl_surface@[0-9]*, wl_output@[0-9]*, 0, "emberlyn")' \
  "$WORK/out.log" || fail "no surface on the background layer"
grep -q 'zwlr_layer_surface_v1@[0-9]*\.set_anchor(15)' "$WORK/out.log" || fail "not anchored to every edge"
grep -q 'zwlr_layer_surface_v1@[0-9]*\.set_exclusive_zone(-1)' "$WORK/out.log" || fail "exclusive zone"
grep -q 'zwlr_layer_surface_v1@[0-9]*\.set_keyboard_interactivity(0)' "$WORK/out.log" || fail "keyboard"

# A window on top covers it; the other output still burns.
sway focus output HEADLESS-1
as_user_exec weston-terminal >"$WORK/terminal.log" 2>&1 &
TERMINAL=$!
covered() {
  local file w h
  read -r _ _ w h < <(output_geometry HEADLESS-1)
  file=$(shot covered.ppm)
  awk -v v="$(mean "$file" "$((w - 20))x$((h / 8))+10+$((h - h / 8 - h / 40))" red)" \
    'BEGIN { exit !(v < 0.1) }'
}
wait_for covered
# Waited for as everywhere, not looked at once: the flame flickers, and one gone out never
# burns again.
wait_burns "$SECOND"

# Full screen over it: once the frames in flight are in, that output's surface gets none, while
# the other output's keeps burning.
sway "[pid=$TERMINAL]" fullscreen enable
counts() { attached >"$WORK/$1.counts"; }
still() {
  counts a
  sleep 1
  counts b
  # Some surface stood still and another went on.
  [ -n "$(join "$WORK/a.counts" "$WORK/b.counts" | awk '$2 == $3')" ] &&
    [ -n "$(join "$WORK/a.counts" "$WORK/b.counts" | awk '$2 < $3')" ]
}
wait_for still
counts a
sleep 3
counts b
echo "frames over 3 s with HEADLESS-1 covered full screen (surface before after):"
join "$WORK/a.counts" "$WORK/b.counts"
[ "$(join "$WORK/a.counts" "$WORK/b.counts" | awk '$2 == $3' | wc -l)" = 1 ] ||
  fail "the covered output's surface did not stand still"
[ "$(join "$WORK/a.counts" "$WORK/b.counts" | awk '$2 < $3' | wc -l)" = 1 ] ||
  fail "the uncovered output's surface stopped too"
kill "$TERMINAL"
wait "$TERMINAL" 2>/dev/null || true
wait_burns HEADLESS-1

# An output that comes later gets its fire.
sway create_output
THIRD=HEADLESS-3
wait_for '[ -n "$(output_geometry $THIRD)" ]'
wait_burns "$THIRD"

kill -TERM "$PID"
finish 0
cmp -s "$settings" "$WORK/settings.before" || fail "the settings file changed"

# One output asked for, at most 10 frames a second, burning down after fifteen seconds: the
# other output has no fire, and the program ends by itself once the fire is out. The timer runs
# from the start, and the fire must be seen burning before it runs out, however slowly a busy
# machine starts the program and takes the pictures.
start_background --output "$SECOND" --max-fps 10 --timer 0.25
wait_burns "$SECOND"
no_fire_on HEADLESS-1 || fail "HEADLESS-1 burns with --output $SECOND"
[ "$(attached | wc -l)" = 1 ] || fail "surfaces drawn: $(attached)"
drawn() { attached | awk '{ print $2 }'; }
f0=$(drawn)
t0=$(now)
# Two seconds, or as long as a busy machine takes to draw three frames.
sleep 2
wait_for "[ \$(drawn) -ge $((f0 + 3)) ]"
f1=$(drawn)
t1=$(now)
echo "--max-fps 10: $((f1 - f0)) frames in $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }') s"
# A busy machine draws fewer, never more: the upper bound cannot fail by chance.
awk -v n="$((f1 - f0))" -v a="$t0" -v b="$t1" 'BEGIN { exit !(n <= 10 * (b - a) * 1.1 + 2) }' ||
  fail "--max-fps 10: $((f1 - f0)) frames"
# The burn-down's fade takes half a minute.
wait_for '! kill -0 $PID 2>/dev/null' 120
finish 0
cmp -s "$settings" "$WORK/settings.before" || fail "the settings file changed"

# The compositor going away ends it as well.
start_background
wait_burns HEADLESS-1
kill "$SWAY_PID"
wait "$SWAY_PID" 2>/dev/null || true
SWAY_PID=
finish 0

# A compositor without the layer shell (exit 1).
command -v weston >/dev/null || fail "weston is missing"
as_user_exec weston --backend=headless-backend.so --use-pixman --socket=wayland-9 \
  >"$WORK/weston.log" 2>&1 &
WESTON=$!
wait_for '[ -S "$RUN/wayland-9" ]'
as_user env WAYLAND_DISPLAY=wayland-9 XDG_SESSION_TYPE=wayland \
  "$PROGRAM" --background >"$WORK/out.log" 2>&1 && code=0 || code=$?
kill "$WESTON"
wait "$WESTON" 2>/dev/null || true
line=$(cat "$WORK/out.log")
echo "no layer shell: exit $code, $line"
[ "$code" = 1 ] && [ "$(echo "$line" | wc -l)" = 1 ] && [[ $line == *"layer-shell"* ]] ||
  fail "without the layer shell: exit $code, $line"
echo "PASS"
