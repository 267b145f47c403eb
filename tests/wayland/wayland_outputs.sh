#!/usr/bin/env bash
# Outputs natively on Wayland: with two outputs, full screen fills the one that holds the
# window, and --full-screen --output the one named; on an output at scale 2 the fire fills the window at the output's full resolution,
# with no seam, and the menu's text is drawn sharp, not doubled, on both ways of drawing; at
# scale 1.5 the fire still fills the window.
source "$(dirname "$0")/session.sh"
session_start
second_output
read -r OX OY OW OH < <(output_geometry $SECOND)

start --renderer gl
sway "[pid=$PROGRAM_PID]" move container to output "$SECOND"
sway "[pid=$PROGRAM_PID]" focus
wait_for '[ "$(view .focused)" = true ]'
read -r x _ < <(geometry)
[ "$x" -ge "$OX" ] || fail "the window did not move to $SECOND: $(geometry)"
keys -k F11
wait_for '[ "$(view .fullscreen_mode)" = 1 ] && [ "$(geometry)" = "$OX $OY $OW $OH" ]'
OUTPUT=$SECOND
wait_for "fire_burns '0 0 $OW $OH'"
keys -k Escape
wait_for '[ "$(view .fullscreen_mode)" = 0 ]'
read -r x _ w _ < <(geometry)
[ "$x" -ge "$OX" ] && [ "$w" = 800 ] || fail "back from full screen: $(geometry)"
keys -M ctrl q -m ctrl
finish 0

# --full-screen --output starts full screen on the output named, not on the one with the focus.
sway focus output HEADLESS-1
as_user_exec env ALSOFT_DRIVERS=null WAYLAND_DEBUG=client XDG_SESSION_TYPE=wayland \
  "$PROGRAM" --full-screen --output "$SECOND" >"$WORK/out.log" 2>&1 &
PID=$!
PROGRAM_PID=$PID
full_on_second() {
  [ "$(view .fullscreen_mode)" = 1 ] && [ "$(geometry)" = "$OX $OY $OW $OH" ] && return
  echo "$(view .fullscreen_mode) $(geometry)" >"$WORK/full.txt"
  return 1
}
end=$((SECONDS + 60))
until full_on_second; do
  kill -0 $PID 2>/dev/null || fail "the program ended: $(tail -n 20 "$WORK/out.log")"
  [ $SECONDS -lt $end ] || fail "not full screen on $SECOND: $(cat "$WORK/full.txt")"
  sleep 0.1
done
kill -TERM $PID
finish 0

# Scale 2, on an output whose logical size holds the window; then 1.5, which Qt 6.4 draws at
# scale 2 for sway to shrink: the fire must fill the window all the same.
OUTPUT=HEADLESS-1
px() { awk -v v="$1" -v s="$SCALE" 'BEGIN { printf "%d", v * s }'; }
for run in "2 2560x1440 gl" "2 2560x1440 software" "1.5 1920x1080 auto"; do
  read -r SCALE mode renderer <<<"$run"
  sway output "$OUTPUT" mode "$mode" scale "$SCALE"
  wait_for "[ \"\$(output_field .scale)\" = $SCALE ]"
  sway focus output "$OUTPUT"
  start --renderer "$renderer"
  grep -q 'wl_surface@[0-9]*\.set_buffer_scale(2)' "$WORK/out.log" ||
    fail "$renderer: no surface drawn at scale 2"
  read -r X Y W H < <(geometry)
  MENU_H=$((H - 633))
  # In output pixels.
  VIEW="$(px "$X") $(px $((Y + MENU_H))) $(px "$W") $(px 633)"
  wait_for "fire_burns '$VIEW'"
  # The fire reaches both sides of the window's bottom.
  sides_burn() {
    local file left right
    file=$(shot sides.ppm)
    read -r vx vy vw vh <<<"$VIEW"
    left=$(mean "$file" "$((vw / 5))x$((vh / 8))+$((vx + 8))+$((vy + vh - vh / 8 - 8))" red)
    right=$(mean "$file" "$((vw / 5))x$((vh / 8))+$((vx + vw - vw / 5 - 8))+$((vy + vh - vh / 8 - 8))" red)
    echo "sides: $left $right" >"$WORK/sides.txt"
    awk -v l="$left" -v r="$right" 'BEGIN { exit !(l > 0.15 && r > 0.15) }'
  }
  wait_for sides_burn
  echo "$renderer at scale $SCALE: $(cat "$WORK/fire.txt"), $(cat "$WORK/sides.txt")"
  # No seam: no line across the burning half of the view darker than the fire beside it.
  shot seams.ppm >/dev/null
  read -r vx vy vw vh <<<"$VIEW"
  seams=$(python3 "$WAYLAND_TESTS/picture.py" seams "$SHOTS/seams.ppm" $((vx + 8)) $((vy + vh / 2)) \
    $((vw - 16)) $((vh / 2 - 8)))
  [ -z "$seams" ] || fail "$renderer at scale $SCALE: seams in the fire: $(echo $seams)"
  if [ "$SCALE" = 2 ]; then
    # Sharp: the menu's letters and the fire's edges have detail inside 2x2 pixel blocks,
    # which a picture drawn at scale 1 and doubled never has.
    shot scaled.ppm >/dev/null
    menu=$(python3 "$WAYLAND_TESTS/picture.py" blocks "$SHOTS/scaled.ppm" $((2 * X + 4)) \
      $((2 * Y + 4)) 600 $((2 * MENU_H - 8)))
    read -r vx vy vw vh <<<"$VIEW"
    fire=$(python3 "$WAYLAND_TESTS/picture.py" blocks "$SHOTS/scaled.ppm" $((vx + 8)) \
      $((vy + vh / 2)) $((vw - 16)) $((vh / 2 - 8)))
    echo "$renderer at scale 2, detail in 2x2 blocks: menu $menu, fire $fire"
    awk -v m="$menu" 'BEGIN { exit !(m > 0.2) }' || fail "$renderer: the menu is not drawn at scale 2"
    awk -v f="$fire" 'BEGIN { exit !(f > 0.2) }' || fail "$renderer: the fire is not drawn at scale 2"
  fi
  keys -M ctrl q -m ctrl
  finish 0
done
