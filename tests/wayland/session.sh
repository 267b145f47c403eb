# A private headless sway session (wlroots) for proving the program natively on Wayland, started
# by the test itself. Sourced by the scripts beside it; each gets the program's path as $1.
#
# Sway refuses to run as root, so when the tests run as root the session, the program and every
# client run as an unprivileged user (nobody); otherwise as the user running the tests. Nobody
# cannot pass through a private folder the clone may lie in, so whatever it is handed is copied
# into the work folder, and as_user refuses any other path.
set -euo pipefail
WAYLAND_TESTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
WORK=$(mktemp -d)
# The unprivileged user reaches its own directories inside, and the program, through here.
chmod 711 "$WORK"
mkdir -m 755 "$WORK/bin"

# Copies a file into the work folder where the session's user can read (and run) it, and prints
# the copy's path.
reachable() {
  local copy=$WORK/bin/$(basename "$1")
  cp "$1" "$copy"
  chmod 755 "$copy"
  echo "$copy"
}
RUN=$WORK/run
USER_HOME=$WORK/home
SHOTS=$WORK/shots
SWAY_PID= VNC_PID= PID=
OUTPUT=HEADLESS-1
# The pid of the program's view in the tree; set by start.
PROGRAM_PID=

fail() {
  echo "FAIL: $*" >&2
  [ -s "$WORK/fire.txt" ] && echo "last fire seen: $(cat "$WORK/fire.txt")" >&2
  if [ -n "${PID:-}" ] && [ -s "$WORK/out.log" ]; then
    echo "--- program's output (last lines):" >&2
    grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$WORK/out.log" | tail -n 30 >&2 || true
  fi
  exit 1
}

session_end() {
  # Whatever is already gone: the script's own exit status stands.
  set +e
  [ -n "$PID" ] && kill -9 "$PID" 2>/dev/null
  [ -n "$VNC_PID" ] && kill "$VNC_PID" 2>/dev/null
  [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null
  [ -n "$VNC_PID" ] && wait "$VNC_PID" 2>/dev/null
  [ -n "$SWAY_PID" ] && wait "$SWAY_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap 'session_end' EXIT
PROGRAM=$(reachable "$1")

if [ "$(id -u)" = 0 ]; then
  AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  mkdir -m 700 "$RUN" "$USER_HOME"
  chown 65534:65534 "$RUN" "$USER_HOME"
else
  AS_USER=()
  mkdir -m 700 "$RUN" "$USER_HOME"
fi
mkdir -p "$SHOTS"
# Stands in for the desktop's browser: records the addresses the program asks to open.
cat >"$WORK/bin/xdg-open" <<'OPEN'
#!/bin/sh
echo "$@" >>"$HOME/opened"
OPEN
chmod 755 "$WORK/bin/xdg-open"

for tool in sway swaymsg grim wtype wayvnc jq convert python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh test installs it)"
done
find /usr/lib -path '*/qt6/plugins/platforms/libqwayland-generic.so' | grep -q . ||
  fail "Qt's Wayland platform (qt6-wayland) is missing"

# The session's environment, and nothing of the caller's but the sanitizers' settings.
SESSION_ENV=(PATH="$WORK/bin":/usr/local/bin:/usr/bin:/bin HOME="$USER_HOME" XDG_RUNTIME_DIR="$RUN"
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 LANG=C.UTF-8)
# A sanitizer's suppressions file goes with a copy: LeakSanitizer stops when it cannot read it.
SANITIZER_ENV=()
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  value=${!name:-}
  [ -n "$value" ] || continue
  if [[ $value =~ (^|:)suppressions=([^:]+) ]]; then
    value=${value/"suppressions=${BASH_REMATCH[2]}"/"suppressions=$(reachable "${BASH_REMATCH[2]}")"}
  fi
  SANITIZER_ENV+=("$name=$value")
done
SESSION_ENV+=("${SANITIZER_ENV[@]}")

# Fails on any path among the words given (alone, or after = or :) outside the work folder. Such
# a path would work where the clone's parents are open to all, and nowhere else.
only_work_paths() {
  local word piece pieces
  for word in "$@"; do
    IFS='=:' read -ra pieces <<<"$word"
    for piece in "${pieces[@]}"; do
      case $piece in
      "$WORK"/*) ;;
      /*) fail "handed to the session's user outside its work folder: $piece" ;;
      esac
    done
  done
}
only_work_paths "${SANITIZER_ENV[@]}"

# Runs a command as the session's user, in the session.
as_user() {
  only_work_paths "$@"
  "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" "$@"
}
# The same in place of the calling (background) shell, so that $! is the command's own pid.
as_user_exec() {
  only_work_paths "$@"
  exec "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" "$@"
}

# Generous: on a busy machine sway, the program and the screenshots are slow.
wait_for() {
  local end=$((SECONDS + ${2:-60}))
  until eval "$1"; do
    [ $SECONDS -lt $end ] || fail "timed out: $1"
    sleep 0.1
  done
}

# Starts sway with one headless output, then wayvnc on the loopback for the pointer.
session_start() {
  # No X server unless a benchmark asks for XWayland to compare with.
  echo "xwayland ${SWAY_XWAYLAND:-disable}" >"$WORK/sway.conf"
  cat >>"$WORK/sway.conf" <<'CONF'
# The window keeps the size it asks for; tiled, it would fill the output whatever it asked.
for_window [title="^Emberlyn$"] floating enable
default_floating_border none
default_border none
focus_follows_mouse no
CONF
  chmod 644 "$WORK/sway.conf"
  as_user_exec sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
  SWAY_PID=$!
  local end=$((SECONDS + 60))
  until [ -S "$RUN/wayland-1" ] && compgen -G "$RUN/sway-ipc.*.sock" >/dev/null; do
    kill -0 "$SWAY_PID" 2>/dev/null || { cat "$WORK/sway.log" >&2; fail "sway ended"; }
    [ $SECONDS -lt $end ] || { cat "$WORK/sway.log" >&2; fail "sway made no socket"; }
    sleep 0.1
  done
  SESSION_ENV+=(WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$(compgen -G "$RUN/sway-ipc.*.sock")")
  wait_for 'sway_ipc -t get_outputs >/dev/null 2>&1'
  start_vnc
}

# wayvnc without a configuration asks for no authentication; it listens on the loopback only,
# on a port found free (another may take it first: then the next try finds another).
start_vnc() {
  : >"$WORK/wayvnc.conf"
  chmod 644 "$WORK/wayvnc.conf"
  local try
  for try in 1 2 3 4 5; do
    VNC_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    as_user_exec wayvnc -C "$WORK/wayvnc.conf" -o "$OUTPUT" 127.0.0.1 "$VNC_PORT" >"$WORK/wayvnc.log" 2>&1 &
    VNC_PID=$!
    local end=$((SECONDS + 30))
    while kill -0 "$VNC_PID" 2>/dev/null && [ $SECONDS -lt $end ]; do
      python3 -c "import socket; socket.create_connection(('127.0.0.1', $VNC_PORT), 1).close()" \
        2>/dev/null && return 0
      sleep 0.1
    done
    kill "$VNC_PID" 2>/dev/null || true
    wait "$VNC_PID" 2>/dev/null || true
    VNC_PID=
  done
  cat "$WORK/wayvnc.log" >&2
  fail "wayvnc does not listen"
}

sway_ipc() { as_user swaymsg "$@"; }
# A command to sway that must succeed.
sway() {
  local out
  out=$(sway_ipc -- "$@" 2>&1) || fail "swaymsg $*: $out"
}

# Keys as a user types them, through a new virtual keyboard each time: its first key reaches
# the client only after a moment. wtype's own arguments: -k NAME, -M/-m modifier, text.
keys() { as_user wtype -s 400 "$@"; sleep 0.2; }

# The pointer, through wayvnc: rfb.py's steps (move X Y, click X Y, dclick X Y, sleep S), in
# the pixels of the output wayvnc shows.
pointer() { python3 "$WAYLAND_TESTS/rfb.py" "$VNC_PORT" "$@"; }

# Starts the program with the given arguments, as a Wayland session starts it (no platform
# chosen), and waits for its window to be shown and focused. WAYLAND_DEBUG=client logs every request and event to the output log; frames and
# inhibitors are counted there.
start() {
  as_user_exec env ALSOFT_DRIVERS=null WAYLAND_DEBUG=client XDG_SESSION_TYPE=wayland \
    "$PROGRAM" "$@" >"$WORK/out.log" 2>&1 &
  PID=$!
  PROGRAM_PID=$PID
  wait_for 'kill -0 $PID 2>/dev/null || fail "the program ended: $(tail -n 20 "$WORK/out.log")"; [ "$(view .visible)" = true ]'
  wait_for '[ "$(view .focused)" = true ]'
  # The first frame, and the flame's rise from the bottom, are for the callers to wait for.
}

# Waits for the program to end and checks its exit code.
finish() {
  local code=0
  wait_for '! kill -0 $PID 2>/dev/null'
  wait "$PID" || code=$?
  PID=
  [ "$code" = "${1:-0}" ] || { tail -n 40 "$WORK/out.log" >&2; fail "exit code $code"; }
}

# A field of the program's main window in sway's tree, as jq prints it (filter like .rect).
view() {
  sway_ipc -t get_tree | jq -c --argjson pid "$PROGRAM_PID" \
    "first(.. | objects | select(.pid? == \$pid and .name == \"Emberlyn\")) | $1"
}

# "X Y W H" of the window, in layout coordinates.
geometry() { view '.rect | "\(.x) \(.y) \(.width) \(.height)"' | tr -d '"'; }

# "X Y W H" of an output, and its scale.
output_geometry() {
  sway_ipc -t get_outputs | jq -r --arg name "${1:-$OUTPUT}" \
    '.[] | select(.name == $name) | .rect | "\(.x) \(.y) \(.width) \(.height)"'
}
# A second output, HEADLESS-2, of another size than the first, so that a picture or a window
# fitted to the wrong output shows.
second_output() {
  SECOND=HEADLESS-2
  sway create_output
  wait_for '[ -n "$(output_geometry $SECOND)" ]'
  sway output "$SECOND" mode 1024x768
  wait_for '[ "$(output_geometry $SECOND | cut -d" " -f3-)" = "1024 768" ]'
}
output_field() {
  sway_ipc -t get_outputs | jq -r --arg name "${2:-$OUTPUT}" ".[] | select(.name == \$name) | $1"
}

# A screenshot of one output (in its own pixels) into a file; -c includes the cursor.
shot() {
  local file=$SHOTS/$1
  shift
  as_user grim -t ppm "$@" -o "$OUTPUT" - >"$file" || fail "grim failed"
  echo "$file"
}

# Mean of a colour channel (0..1) over part WxH+X+Y of a picture.
mean() { convert "$1" -crop "$2" +repage -format "%[fx:mean.$3]" info:; }
# The brightest value of any channel over part WxH+X+Y of a picture.
brightest() { convert "$1" -crop "$2" +repage -format '%[fx:maxima]' info:; }

# True when the window's fire burns: red at the bottom, dark at the top. Part of the window's
# rect: X Y W H in output pixels of the view (below the menu, if any).
fire_burns() {
  local file x y w h bottom top
  file=$(shot fire.ppm)
  read -r x y w h <<<"$1"
  bottom=$(mean "$file" "$((w - 100))x$((h / 10))+$((x + 50))+$((y + h - h / 10 - h / 30))" red)
  top=$(mean "$file" "$((w - 100))x$((h / 10))+$((x + 50))+$((y + h / 20))" red)
  echo "red: bottom $bottom, top $top" >"$WORK/fire.txt"
  awk -v b="$bottom" -v t="$top" 'BEGIN { exit !(b > 0.3 && t < 0.02) }'
}

# Frames the program presented so far: buffers attached to its busiest surface, the view's.
frames() {
  grep -o ' -> wl_surface@[0-9]*\.attach(' "$WORK/out.log" | sort | uniq -c | sort -rn |
    awk 'NR == 1 { n = $1 } END { print n + 0 }'
}

# "NOW MOST": inhibitors the program holds now, and the most it ever held at once.
inhibitors() {
  awk '/ -> zwp_idle_inhibit_manager_v1@[0-9]+\.create_inhibitor\(/ { n++; if (n > most) most = n }
       / -> zwp_idle_inhibitor_v1@[0-9]+\.destroy\(/ { n-- }
       END { print n + 0, most + 0 }' "$WORK/out.log"
}
# Current time in seconds with nanoseconds.
now() { date +%s.%N; }
