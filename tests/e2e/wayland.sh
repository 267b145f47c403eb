#!/usr/bin/env bash
# Where the window opens: natively on Wayland in a Wayland session, on the X server when the
# Wayland display cannot be reached, nowhere (one line, exit 1) when neither can; a platform the
# user set wins, and screensaver mode stays on X.
source "$(dirname "$0")/lib.sh"
command -v weston >/dev/null || fail "weston is missing"
wayland_plugin=$(find /usr/lib -path '*/qt6/plugins/platforms/libqwayland-generic.so' | head -n1)
[ -n "$wayland_plugin" ] || fail "Qt's Wayland platform (qt6-wayland) is missing"

# The compositor's socket is the default one, wayland-0, in a runtime directory of its own.
RUNTIME=$WORK/runtime
mkdir -m 700 "$RUNTIME"
XDG_RUNTIME_DIR=$RUNTIME weston --backend=headless-backend.so --use-pixman --socket=wayland-0 \
  >"$WORK/weston.log" 2>&1 &
WESTON=$! HOST_PID=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; kill "$WESTON" 2>/dev/null
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 300); do
  grep -q "launching '.*weston-desktop-shell'" "$WORK/weston.log" && break
  kill -0 "$WESTON" 2>/dev/null || { cat "$WORK/weston.log" >&2; fail "weston ended"; }
  sleep 0.1
done
[ -S "$RUNTIME/wayland-0" ] || { cat "$WORK/weston.log" >&2; fail "no Wayland display"; }
# An empty runtime directory: a session whose Wayland display is not there.
mkdir -m 700 "$WORK/empty"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE
export XDG_RUNTIME_DIR=$RUNTIME

x_windows() { xdotool search --name '^Emberlyn$' 2>/dev/null | wc -l; }

# The fire is drawn: a buffer attached to the view, the surface last made a child of another.
view_drawn() {
  awk '/ -> wl_subcompositor@[0-9]+\.get_subsurface\(/ {
         match($0, /wl_surface@[0-9]+/); view = substr($0, RSTART, RLENGTH); drawn = 0 }
       view != "" && index($0, " -> " view ".attach(wl_buffer@") { drawn = 1 }
       END { exit !drawn }' "$WORK/out.log"
}

# Opens natively: a Wayland toplevel captioned Emberlyn with the fire drawn in it, and no X
# window, whatever names the display. Qt's own protocol log tells what the program asked of the
# compositor.
native() { # ENV... [-- ARGS...]
  local envs=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ $# = 0 ] || shift
  # Emptied before the start: the start's own redirection empties it only once the new process
  # runs, and on a busy machine the wait below may read the last run's log, title and all, first.
  : >"$WORK/out.log"
  env "${envs[@]}" WAYLAND_DEBUG=client "$PROGRAM" "$@" >"$WORK/out.log" 2>&1 &
  PID=$!
  wait_for "grep -q 'set_title(\"Emberlyn\")' '$WORK/out.log' || ! kill -0 $PID 2>/dev/null"
  if ! grep -q 'set_title("Emberlyn")' "$WORK/out.log"; then
    # How it ended says whether it failed or something stopped it.
    local code=0
    wait "$PID" || code=$?
    PID=
    tail "$WORK/out.log" >&2
    fail "no Wayland window with ${envs[*]}: the program ended with status $code"
  fi
  # The view is drawn too, though the compositor configures the window only once.
  wait_for view_drawn
  # Given the time an X window would have needed to show up.
  sleep 1
  [ "$(x_windows)" = 0 ] || fail "an X window opened with ${envs[*]}"
  kill -TERM "$PID"
  finish 0
}
native WAYLAND_DISPLAY=wayland-0
native WAYLAND_DISPLAY="$RUNTIME/wayland-0" XDG_SESSION_TYPE=wayland
native XDG_SESSION_TYPE=wayland
# A list in QT_QPA_PLATFORM is tried in turn, as Qt does: the X display missing, Wayland next.
native DISPLAY= WAYLAND_DISPLAY=wayland-0 "QT_QPA_PLATFORM=xcb;wayland"
# Full screen on a compositor without idle inhibition (weston has none): it burns and quits as
# anywhere else.
native WAYLAND_DISPLAY=wayland-0 -- --full-screen
grep -q 'set_fullscreen' "$WORK/out.log" || fail "did not ask the compositor for full screen"
! grep -q 'create_inhibitor' "$WORK/out.log" || fail "asked for an idle inhibitor nobody offers"

# Opens on the X server, speaking no Wayland.
on_x() { # ENV...
  printf '#!/bin/sh\nexec env' >"$WORK/run"
  printf ' %q' "$@" WAYLAND_DEBUG=client "$PROGRAM" >>"$WORK/run"
  chmod +x "$WORK/run"
  start "$WORK/run" 0
  ! grep -q 'wl_display' "$WORK/out.log" || fail "spoke Wayland with $*"
  keys ctrl+q
  finish 0
}
# The Wayland display is not there: XWayland, as it were.
on_x WAYLAND_DISPLAY=no-such-display
on_x XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$WORK/empty"
# Not a Wayland session at all.
on_x XDG_SESSION_TYPE=x11
# The user's choice wins over the session, and the next of a list when the first is missing.
on_x WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=xcb
on_x WAYLAND_DISPLAY=no-such-display "QT_QPA_PLATFORM=wayland;xcb"

# The background too keeps to the user's choice: the X server's root window, no Wayland.
WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=xcb WAYLAND_DEBUG=client \
  "$PROGRAM" --background >"$WORK/out.log" 2>&1 &
PID=$!
wait_for 'fire_drawn root || ! kill -0 $PID 2>/dev/null'
kill -0 "$PID" 2>/dev/null || { cat "$WORK/out.log" >&2; fail "the background ended"; }
! grep -q 'wl_display' "$WORK/out.log" || fail "the background spoke Wayland with QT_QPA_PLATFORM=xcb"
kill -TERM "$PID"
finish 0

# Neither display: one line naming both, exit 1.
for setup in "WAYLAND_DISPLAY=no-such-display" "XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$WORK/empty"; do
  code=0
  # shellcheck disable=SC2086
  env DISPLAY= $setup "$PROGRAM" >"$WORK/out" 2>"$WORK/err" || code=$?
  [ "$code" = 1 ] || fail "exit code $code with $setup"
  [ "$(wc -l <"$WORK/err")" = 1 ] || { cat "$WORK/err"; fail "not one line with $setup"; }
  grep -q 'Wayland' "$WORK/err" && grep -q 'X display' "$WORK/err" ||
    fail "does not name both displays: $(cat "$WORK/err")"
  [ ! -s "$WORK/out" ] || fail "wrote to standard output with $setup"
done
# The platform the user chose, not there: said in one line, as for X.
code=0
WAYLAND_DISPLAY=no-such-display QT_QPA_PLATFORM=wayland "$PROGRAM" >"$WORK/out" 2>"$WORK/err" || code=$?
[ "$code" = 1 ] || fail "exit code $code on a missing chosen Wayland display"
[ "$(wc -l <"$WORK/err")" = 1 ] && grep -q 'Wayland display' "$WORK/err" ||
  fail "the missing Wayland display not said in one line: $(cat "$WORK/err")"

# Screensaver mode in a Wayland session still draws into the X window it is handed.
xlogo -title "saver host" -geometry 320x240+60+60 >/dev/null 2>&1 &
HOST_PID=$!
HOST=
wait_for 'HOST=$(xdotool search --onlyvisible --name "^saver host$" 2>/dev/null | head -n1); [ -n "$HOST" ]'
before=$(xwininfo -children -id "$HOST" | grep -c '^ *0x' || true)
WAYLAND_DISPLAY=wayland-0 XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client \
  "$PROGRAM" --window-id "$HOST" >"$WORK/out.log" 2>&1 &
PID=$!
wait_for "[ \"\$(xwininfo -children -id $HOST | grep -c '^ *0x')\" -gt $before ]"
! grep -q 'wl_display' "$WORK/out.log" || fail "screensaver mode spoke Wayland"
kill -TERM "$PID"
finish 0
