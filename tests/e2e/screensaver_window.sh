#!/usr/bin/env bash
# Screensaver mode drawing into a window another program owns: the fire fills it, follows its
# size, reads the user's colour, writes nothing; the window's end, also just after the start and
# under a frozen program, on both ways of drawing; SIGTERM, a window that is not there and the
# root window itself.
source "$(dirname "$0")/lib.sh"
SETTINGS=$HOME/.emberlyn
HOST_PID=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  rm -rf "$WORK"' EXIT

# A window of another client, managed by the window manager like any: xlogo's.
host() {
  xlogo -title "saver host" -geometry "$1+60+60" >"$WORK/xlogo.log" 2>&1 &
  HOST_PID=$!
  HOST=
  local end=$((SECONDS + 60))
  until HOST=$(xdotool search --onlyvisible --name "^saver host$" 2>/dev/null | head -n1) &&
    [ -n "$HOST" ]; do
    # Why it never showed, should it not: xlogo's own word, and the window if it is there.
    if ! kill -0 "$HOST_PID" 2>/dev/null || [ $SECONDS -ge $end ]; then
      cat "$WORK/xlogo.log" >&2
      xwininfo -root -tree | grep -i 'saver host' >&2 || echo "no window named saver host" >&2
      kill -0 "$HOST_PID" 2>/dev/null && echo "xlogo still running" >&2
      fail "no host window"
    fi
    sleep 0.1
  done
  OWN=$(own "$HOST")
}

saver() {
  "$PROGRAM" "$@" >"$WORK/out.log" 2>&1 &
  PID=$!
}

# "ID WxH+X+Y" of each child of a window, but for those in OWN: the window's own ones.
children() {
  xwininfo -children -id "$1" | awk -v own=" $OWN " '$1 ~ /^0x/ && index(own, " " $1 " ") == 0 {
    print $1, $(NF-1) }'
}
own() { OWN= children "$1" | awk '{ printf "%s ", $1 }'; }

# The view placed in the window at 0,0 with its size; VIEW is its id.
placed() {
  local size
  size=$(xwininfo -id "$1" | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h}')
  VIEW=$(children "$1" | awk -v g="$size+0+0" '$2 == g { print $1 }' | head -n1)
  [ -n "$VIEW" ]
}

# Mean of a channel over part WxH+X+Y of a window.
mean_of() {
  import -window "$1" "$WORK/shot.png" 2>/dev/null &&
    convert "$WORK/shot.png" -crop "$2" +repage -format "%[fx:mean.$3]" info:
}

# The flame burns in the bottom of the window and never reaches its top fifth (the top 30 % of
# the field is never drawn): waited for, since the fire needs a moment to rise.
burning() {
  local w=$2 h=$3
  bottom=$(mean_of "$1" "$((w - 20))x$((h * 15 / 100))+10+$((h * 80 / 100))" red) || return 1
  top=$(mean_of "$1" "$((w - 20))x$((h / 5))+10+0" red) || return 1
  awk -v b="$bottom" -v t="$top" 'BEGIN { exit !(b > 0.25 && t < 0.02) }'
}

# Waits for the program to end by itself, with exit code 0.
ended() {
  local code=0
  for _ in $(seq 600); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PID" 2>/dev/null && fail "the program did not end"
  wait "$PID" || code=$?
  PID=
  [ "$code" = 0 ] || { cat "$WORK/out.log" >&2; fail "exit code $code"; }
}

# The host window's end; HOST_PID is cleared.
close_host() {
  kill "$HOST_PID"
  wait "$HOST_PID" 2>/dev/null || true
  HOST_PID=
}

# The user's own fire: yellow. Its palette never has green below 0.6 of red, where a red fire's
# cooler half is red alone: among lit pixels, half of a red fire's are redder than that.
printf '[TApplication.FormSettings]\nMenuRed_Checked=0\nMenuYellow_Checked=1\n' >"$SETTINGS"
cp "$SETTINGS" "$WORK/settings.before"

host 400x300
saver --window-id "$HOST"
wait_for 'placed "$HOST"'
wait_for 'burning "$HOST" 400 300'
echo "400x300: red at the bottom $bottom, at the top $top"
import -window "$HOST" "$WORK/shot.png"
share() { convert "$WORK/shot.png" -fx "$1" -format '%[fx:mean]' info:; }
lit=$(share 'r > 0.08')
reddish=$(share 'r > 0.08 && g < 0.4 * r')
echo "yellow fire: lit $lit, of which red alone $reddish"
awk -v l="$lit" -v r="$reddish" 'BEGIN { exit !(l > 0.05 && r < 0.05 * l) }' ||
  fail "not the user's yellow fire"

# It follows the window's size, and fills it again.
xdotool windowsize "$HOST" 640 480
wait_for 'placed "$HOST" && children "$HOST" | grep -q " 640x480+0+0$"'
wait_for 'burning "$HOST" 640 480'
echo "640x480: red at the bottom $bottom, at the top $top"
xdotool windowsize "$HOST" 320 200
wait_for 'children "$HOST" | grep -q " 320x200+0+0$"'
wait_for 'burning "$HOST" 320 200'

# The window's end is the program's.
close_host
ended
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the settings file changed"

# A saver's window destroyed just after the start, as XScreenSaver does when the mouse moves as
# the saver starts: the program ends cleanly whenever that falls, while it starts, draws its
# first frames or anything between. Before it finds the window it says so and ends with 1;
# afterwards it ends with 0. Any other end (a signal, the C library's abort on a damaged heap)
# is a fault.
ends_cleanly() {
  local how=$1 code=0
  for _ in $(seq 600); do kill -0 "$PID" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$PID" 2>/dev/null && fail "$how: the program did not end"
  wait "$PID" || code=$?
  PID=
  case $code in
  0) ;;
  1) grep -q "no window" "$WORK/out.log" || { cat "$WORK/out.log" >&2; fail "$how: exit code 1"; } ;;
  *) cat "$WORK/out.log" >&2; fail "$how: exit code $code" ;;
  esac
  ! grep -E "free\(\)|corrupted|munmap_chunk|double free|Sanitizer" "$WORK/out.log" ||
    fail "$how: the heap was damaged"
  CODE=$code
}
for renderer in gl software; do
  zeros=0
  for i in $(seq 8); do
    host 300x200
    delay=$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", 0.2 + rand() * 0.2 }')
    saver --window-id "$HOST" --renderer $renderer
    sleep "$delay"
    close_host
    ends_cleanly "$renderer, window gone after $delay s"
    [ "$CODE" = 0 ] && zeros=$((zeros + 1))
  done
  echo "$renderer: window gone 0.2-0.4 s after the start 8 times, $zeros after it was found"
  # Frozen while its window goes: on waking, the drawing it had due meets a window that is no
  # longer there, before the program has heard of its end.
  for i in $(seq 5); do
    host 300x200
    saver --window-id "$HOST" --renderer $renderer
    wait_for 'placed "$HOST"'
    kill -STOP "$PID"
    close_host
    wait_for '! xwininfo -id "$VIEW" >/dev/null 2>&1'
    kill -CONT "$PID"
    ends_cleanly "$renderer, window gone while frozen"
    [ "$CODE" = 0 ] || fail "$renderer, window gone while frozen: exit code $CODE"
  done
done
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the settings file changed"

# SIGTERM ends it with 0, and with no settings file, none is written; how fast is a benchmark's
# (bench/saver_cost.sh). The id comes from $XSCREENSAVER_WINDOW in hexadecimal, as XScreenSaver
# hands it over.
rm "$SETTINGS"
host 300x200
XSCREENSAVER_WINDOW=$(printf '0x%x' "$HOST") saver -root
wait_for 'placed "$HOST"'
wait_for 'burning "$HOST" 300 200'
kill -TERM "$PID"
ended
[ ! -e "$SETTINGS" ] || fail "a settings file was written"
[ -z "$(children "$HOST")" ] || fail "the view stayed in the window"

# A sleep timer: the fire burns down, and the saver ends with 0 by itself, still writing nothing.
saver --window-id "$HOST" --timer 0.01
wait_for 'placed "$HOST"'
for _ in $(seq 1200); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
code=0
kill -0 "$PID" 2>/dev/null && fail "the burnt-out saver did not end"
wait "$PID" || code=$?
PID=
[ "$code" = 0 ] || { cat "$WORK/out.log" >&2; fail "burnt out: exit code $code"; }
[ ! -e "$SETTINGS" ] || fail "a burnt-out saver wrote a settings file"

# A window id that names no window: one line, exit code 1; the same for the environment's.
missing=$(printf '0x%x' $((HOST + 0x3ff)))
xwininfo -id "$missing" >/dev/null 2>&1 && fail "window $missing exists"
for how in option environment; do
  code=0
  if [ $how = option ]; then "$PROGRAM" --window-id "$missing" >"$WORK/out" 2>"$WORK/err" || code=$?
  else XSCREENSAVER_WINDOW=$missing "$PROGRAM" --root >"$WORK/out" 2>"$WORK/err" || code=$?; fi
  [ "$code" = 1 ] || fail "missing window by $how: exit code $code"
  [ "$(wc -l <"$WORK/err")" = 1 ] || fail "missing window by $how: $(cat "$WORK/err")"
  grep -qF "$missing" "$WORK/err" || fail "the message does not name $missing: $(cat "$WORK/err")"
done
close_host

# The root window itself: the view covers it below every other window, unframed.
read -r sw sh < <(screen_size)
ROOT=$(xwininfo -root | awk '/Window id:/ { print $4 }')
OWN=$(own "$ROOT")
env -u XSCREENSAVER_WINDOW "$PROGRAM" --root >"$WORK/out.log" 2>&1 &
PID=$!
wait_for 'placed "$ROOT"'
xwininfo -id "$VIEW" | grep -q 'Override Redirect State: yes' || fail "the window manager frames the view"
wait_for 'burning "$ROOT" "$sw" "$sh"'
echo "root ${sw}x$sh: red at the bottom $bottom, at the top $top"
kill -TERM "$PID"
ended
[ ! -e "$SETTINGS" ] || fail "a settings file was written"

# As the desktop's background in an X11 session: the root window as --root draws it, even where
# the environment names a saver's window, which stays untouched; silent and writing nothing.
host 300x200
HOST_OWN=$OWN
OWN=$(own "$ROOT")
XSCREENSAVER_WINDOW=$(printf '0x%x' "$HOST") env -u WAYLAND_DISPLAY -u WAYLAND_SOCKET \
  XDG_SESSION_TYPE=x11 "$PROGRAM" --background >"$WORK/out.log" 2>&1 &
PID=$!
wait_for 'placed "$ROOT"'
xwininfo -id "$VIEW" | grep -q 'Override Redirect State: yes' || fail "the window manager frames the view"
[ -z "$(OWN=$HOST_OWN children "$HOST")" ] || fail "the background drew into the saver's window"
close_host
wait_for 'burning "$ROOT" "$sw" "$sh"'
echo "background on X11 ${sw}x$sh: red at the bottom $bottom, at the top $top"
kill -TERM "$PID"
ended
[ ! -e "$SETTINGS" ] || fail "a settings file was written"
