# Helpers for driving the real program under the test X server.
# Each script gets the program's path as $1.
set -euo pipefail
PROGRAM=$1
WORK=$(mktemp -d)
export HOME=$WORK/home
mkdir -p "$HOME"
: "${ALSOFT_DRIVERS:=null}"
export ALSOFT_DRIVERS
PID=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts the program and waits for its window; WINDOW is its X id.
start() {
  "${1:-$PROGRAM}" >"$WORK/out.log" 2>&1 &
  PID=$!
  WINDOW=
  for _ in $(seq 300); do
    WINDOW=$(xdotool search --onlyvisible --name '^Emberlyn$' 2>/dev/null | head -n1 || true)
    [ -n "$WINDOW" ] && break
    sleep 0.1
  done
  [ -n "$WINDOW" ] || fail "no window captioned Emberlyn"
  SHOWN=$(date +%s%N)
  # Let it burn into a full flame and take the focus.
  sleep "${2:-1}"
  local out
  out=$(xdotool windowactivate --sync "$WINDOW" 2>&1) || fail "could not activate the window: $out"
  wait_for "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $WINDOW ]"
}

# The X window of the fire view: the tallest child of the main window.
view_height() {
  local id best=0 h
  for id in $(xwininfo -id "$WINDOW" -children | awk '/^ +0x/ {print $1}'); do
    h=$(xwininfo -id "$id" | awk '/Height:/ {print $NF}')
    [ "$h" -gt "$best" ] && best=$h
  done
  echo "$best"
}

# Waits for the program to end and checks its exit code.
finish() {
  local code=0
  for _ in $(seq 600); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PID" 2>/dev/null && fail "the program did not end"
  wait "$PID" || code=$?
  PID=
  [ "$code" = "${1:-0}" ] || { cat "$WORK/out.log" >&2; fail "exit code $code"; }
}

# The fire's first frame is in another client's window, xlogo's white with black strokes: the
# bottom burns and the top fifth is dark. The bare window alone has bright and dark pixels too.
fire_drawn() {
  import -window "$1" "$WORK/shot.png" 2>/dev/null &&
    [ "$(convert "$WORK/shot.png" -format "%[fx:maxima.r > 0.5]" info:)" = 1 ] &&
    [ "$(convert "$WORK/shot.png" -gravity North -crop 90%x20%+0+0 +repage \
      -format "%[fx:mean.r < 0.02]" info:)" = 1 ]
}

# "X Y W H" of the window on the screen.
geometry() {
  xwininfo -id "$WINDOW" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}

screen_size() { xdpyinfo | awk '/dimensions:/ {print $2}' | tr x ' '; }

# Mean of a colour channel (0..1) over a part of the window: part WxH+X+Y.
mean() {
  import -window "$WINDOW" "$WORK/shot.png"
  convert "$WORK/shot.png" -crop "$1" +repage -format "%[fx:mean.$2]" info:
}

# Keys go to whatever holds the keyboard when the X server gets them. A key that reaches an open
# menu's window just after the program closed it is lost, so whatever opens or closes a menu
# waits until the program has done so.
keys() { xdotool key --delay 120 "$@"; }

# Some menu of the program is open: a window of its own that the window manager does not manage.
menu_open() {
  local w info
  for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    [[ $info == *"Override Redirect State: yes"* && $info == *"IsViewable"* ]] && return 0
  done
  return 1
}

# Opens a menu of the bar (0 Files ... 4 Help) and takes its item N,
# counted from 0 without the separators.
menu() {
  local rights=() downs=()
  for _ in $(seq "$1"); do rights+=(Right); done
  for _ in $(seq 1 "$2"); do downs+=(Down); done
  keys alt "${rights[@]}" Down
  wait_for menu_open
  keys "${downs[@]}" Return
  wait_for '! menu_open'
}

# Opens a menu by its mnemonic and takes an item by its own: mnemonic l y is Alt+L, Y.
mnemonic() {
  keys "alt+$1"
  wait_for menu_open
  keys "$2"
  wait_for '! menu_open'
}

# The caption of the window that has the focus.
active_name() { xdotool getactivewindow getwindowname 2>/dev/null; }

# Waits until the About box has the focus: keys sent earlier may go elsewhere.
wait_about_focused() {
  wait_for "xdotool search --onlyvisible --name '^About Emberlyn\$' >/dev/null"
  wait_for '[ "$(active_name)" = "About Emberlyn" ]'
}

# Waits until the About box is gone and the main window has the focus again.
wait_about_closed() {
  wait_for "! xdotool search --onlyvisible --name '^About Emberlyn\$' >/dev/null"
  wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$WINDOW" ]'
}

# Generous: on a busy machine the program, the X server and the screenshots are slow.
wait_for() {
  local end=$((SECONDS + 60))
  until eval "$1"; do
    [ $SECONDS -lt $end ] || fail "timed out: $1"
    sleep 0.1
  done
}
