#!/usr/bin/env bash
# Several monitors on X11, on one real X server (Xorg's dummy driver, whose RandR outputs are
# placed and unplugged as real ones are): a fire of its own on each monitor of the root window,
# side by side and stacked, in the user's colour, followed as monitors come and go, one for a
# mirrored pair; --output on X11 and a name that is no monitor's; screensaver copies on two
# monitors burning different fires; the window's full screen on the monitor holding it.
source "$(dirname "$0")/lib.sh"
# What the program said, and the monitors as they were, with any failure.
fail() {
  cat "$WORK/out.log" >&2 2>/dev/null || true
  xrandr --listmonitors >&2 2>/dev/null || true
  echo "FAIL: $*" >&2
  exit 1
}
XORG=
WM=
OTHERS=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; [ -n "$OTHERS" ] && kill -9 $OTHERS 2>/dev/null
  [ -n "$WM" ] && kill "$WM" 2>/dev/null
  [ -n "$XORG" ] && kill "$XORG" 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"' EXIT
unset WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE XSCREENSAVER_WINDOW

# Skipped (exit 77) only where there is no Xorg to start at all.
command -v Xorg >/dev/null || { echo "SKIP: no Xorg (xserver-xorg-core)"; exit 77; }
source "$(dirname "$0")/../../scripts/dummy-xorg.sh"
start_dummy_xorg "$WORK" || { cat "$WORK/xorg.out" "$WORK/xorg.log" >&2; fail "Xorg did not start"; }

xrandr --newmode big 79 1280 1328 1440 1680 1024 1025 1028 1066 +hsync +vsync
xrandr --newmode small 63.5 1024 1072 1176 1328 768 771 775 798 -hsync +vsync
for output in DUMMY0 DUMMY1 DUMMY2; do
  xrandr --addmode $output big
  xrandr --addmode $output small
done
# Outputs as given, the rest off: "DUMMY0 big 0x0 DUMMY1 small 1280x0 ...".
layout() {
  local args=() used=" "
  while [ $# -gt 0 ]; do
    args+=(--output "$1" --mode "$2" --pos "$3")
    used+="$1 "
    shift 3
  done
  for output in DUMMY0 DUMMY1 DUMMY2; do
    [[ $used == *" $output "* ]] || args+=(--output $output --off)
  done
  xrandr "${args[@]}"
}

# The fire windows on the root, as "WxH+X+Y", sorted.
fires() {
  xwininfo -root -children | awk '/\("emberlyn" "emberlyn"\)/ { print $(NF-1) }' | sort
}
# Each of the given areas, exactly, burns a fire.
fires_are() { [ "$(fires)" = "$(printf '%s\n' "$@" | sort)" ]; }

shoot() { import -window root "$WORK/root.png" 2>/dev/null; }
# Mean red over part WxH+X+Y of the last shot.
red() { convert "$WORK/root.png" -crop "$1" +repage -format "%[fx:mean.r]" info:; }
# A whole fire of its own in monitor WxH+X+Y: a bright band along its bottom edge (the flame is
# drawn to the very edge) and a dark top fifth, below where the window's menu bar may be.
whole_fire() {
  local w h x y
  IFS='x+' read -r w h x y <<<"$1"
  local bottom top
  bottom=$(red "$((w - 20))x$((h / 20))+$((x + 10))+$((y + h - h / 20))") || return 1
  top=$(red "$((w - 20))x$((h / 5 - 40))+$((x + 10))+$((y + 40))") || return 1
  awk -v b="$bottom" -v t="$top" 'BEGIN { exit !(b > 0.2 && t < 0.02) }'
}
# Every monitor given shows a whole fire in the same shot.
all_burn() {
  shoot || return 1
  for area in "$@"; do whole_fire "$area" || return 1; done
}
# Two monitors' pictures, the bottom WxH (1000x300 unless given) of each, are not one picture.
differ() {
  local a b cw ch
  IFS='x+' read -r _ ah ax ay <<<"$1"
  IFS='x+' read -r _ bh bx by <<<"$2"
  IFS=x read -r cw ch <<<"${3:-1000x300}"
  convert "$WORK/root.png" -crop "${cw}x$ch+$ax+$((ay + ah - ch))" +repage "$WORK/a.png"
  convert "$WORK/root.png" -crop "${cw}x$ch+$bx+$((by + bh - ch))" +repage "$WORK/b.png"
  a=$(compare -metric RMSE "$WORK/a.png" "$WORK/b.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/') || true
  awk -v d="$a" 'BEGIN { exit !(d > 0.05) }' || fail "the monitors show one picture (RMSE $a)"
}

# The user's yellow fire on a monitor, in a part of its bottom: lit, and hardly any of it red
# alone.
yellow() {
  local lit reddish w h x y
  IFS='x+' read -r w h x y <<<"$1"
  convert "$WORK/root.png" -crop "600x200+$((x + 20))+$((y + h - 200))" +repage "$WORK/part.png"
  lit=$(convert "$WORK/part.png" -fx 'r > 0.08' -format '%[fx:mean]' info:)
  reddish=$(convert "$WORK/part.png" -fx 'r > 0.08 && g < 0.4 * r' -format '%[fx:mean]' info:)
  awk -v l="$lit" -v r="$reddish" 'BEGIN { exit !(l > 0.05 && r < 0.05 * l) }' ||
    fail "not the user's yellow fire on $1: lit $lit, red alone $reddish"
}

# Side by side, two sizes, every monitor in the user's colour.
BIG0=1280x1024+0+0 SMALL1=1024x768+1280+0 SMALL2=1024x768+0+1024
printf '[TApplication.FormSettings]\nMenuRed_Checked=0\nMenuYellow_Checked=1\n' >"$HOME/.emberlyn"
layout DUMMY0 big 0x0 DUMMY1 small 1280x0
"$PROGRAM" --background >"$WORK/out.log" 2>&1 &
PID=$!
wait_for "fires_are $BIG0 $SMALL1"
wait_for "all_burn $BIG0 $SMALL1"
differ $BIG0 $SMALL1
yellow $BIG0
yellow $SMALL1
rm "$HOME/.emberlyn"

# Stacked: one monitor unplugged and another plugged in below while the fire burns.
layout DUMMY0 big 0x0 DUMMY2 small 0x1024
wait_for "fires_are $BIG0 $SMALL2"
wait_for "all_burn $BIG0 $SMALL2"
differ $BIG0 $SMALL2
# Down to one, then a third added beside the two.
layout DUMMY0 big 0x0
wait_for "fires_are $BIG0"
wait_for "all_burn $BIG0"
layout DUMMY0 big 0x0 DUMMY1 small 1280x0 DUMMY2 small 0x1024
wait_for "fires_are $BIG0 $SMALL1 $SMALL2"
wait_for "all_burn $BIG0 $SMALL1 $SMALL2"

# A mirrored pair shows one fire, and a monitor inside another none of its own.
layout DUMMY0 big 0x0 DUMMY1 big 0x0
wait_for "fires_are $BIG0"
layout DUMMY0 big 0x0 DUMMY1 small 0x0
wait_for "fires_are $BIG0"
wait_for "all_burn $BIG0"
kill -TERM $PID
finish 0

# --output keeps the root's fire to the one monitor named, for --background and --root alike.
layout DUMMY0 big 0x0 DUMMY1 small 1280x0
for mode in --background --root; do
  "$PROGRAM" $mode --output DUMMY1 >"$WORK/out.log" 2>&1 &
  PID=$!
  wait_for "fires_are $SMALL1"
  wait_for "all_burn $SMALL1"
  kill -TERM $PID
  finish 0
done
# A name that is no monitor's: one line naming those there are, and exit 2.
for mode in --background --root --full-screen; do
  code=0
  "$PROGRAM" $mode --output HDMI-9 >"$WORK/out.log" 2>"$WORK/err.log" || code=$?
  [ "$code" = 2 ] || fail "$mode --output HDMI-9: exit code $code"
  [ "$(cat "$WORK/err.log")" = "emberlyn: --output 'HDMI-9': no such output (there are: DUMMY0, DUMMY1)" ] ||
    fail "$mode --output HDMI-9 said: $(cat "$WORK/err.log")"
done

# XScreenSaver's copies, one in a window on each monitor, started together: each burns a fire of
# its own. At --max-fps 5 every frame advances the flame by its longest step, a tenth of a
# second, so copies drawing the same sequence would show one picture frame by frame.
for place in 100+100 1400+100; do
  xlogo -title "host ${place%+*}" -geometry "400x300+$place" >/dev/null 2>&1 &
  OTHERS+=" $!"
done
host() { xdotool search --onlyvisible --name "^host $1\$" 2>/dev/null | head -n1; }
wait_for '[ -n "$(host 100)" ] && [ -n "$(host 1400)" ]'
COPIES=
for x in 100 1400; do
  "$PROGRAM" --window-id "$(host $x)" --max-fps 5 >>"$WORK/out.log" 2>&1 &
  COPIES+=" $!"
done
OTHERS+=$COPIES
wait_for "all_burn 400x300+100+100 400x300+1400+100"
# A shot takes a good part of a frame: each finds the copies at another moment.
for _ in 1 2 3 4 5; do
  shoot
  differ 400x300+100+100 400x300+1400+100 380x100
done
kill $OTHERS
wait $OTHERS 2>/dev/null || true
OTHERS=

# The window's full screen, under a window manager: on the monitor that holds the window.
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM=$!
wait_for "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"
full_on() { [ "$(geometry | tr ' ' :)" = "$(IFS='x+' read -r w h x y <<<"$1"; echo "$x:$y:$w:$h")" ]; }
start "$PROGRAM" 0.5
xdotool windowmove --sync "$WINDOW" 1400 100
wait_for "[ \"\$(geometry | cut -d' ' -f1)\" -ge 1280 ]"
keys F11
wait_for "full_on $SMALL1"
wait_for "shoot && whole_fire $SMALL1"
# The display is held while it is full screen there: the X server's own saver stays away.
saver() { /usr/bin/python3 "$(dirname "$0")/../x_saver.py" "$@"; }
saver timeout 1
wait_for '[ "$(saver | cut -d" " -f2)" -ge 2500 ]'
[ "$(saver | cut -d' ' -f1)" != on ] || fail "the X server's saver came over a full-screen fire"
saver timeout 0
saver reset
keys F11
wait_for "! full_on $SMALL1"
keys ctrl+q
finish 0
# --full-screen --output starts full screen on the monitor named.
"$PROGRAM" --full-screen --output DUMMY1 >"$WORK/out.log" 2>&1 &
PID=$!
WINDOW=
wait_for 'WINDOW=$(xdotool search --onlyvisible --name "^Emberlyn$" 2>/dev/null | head -n1); [ -n "$WINDOW" ]'
wait_for "full_on $SMALL1"
kill -TERM $PID
finish 0
echo "PASS"
