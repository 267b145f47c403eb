#!/usr/bin/env bash
# Runs a command inside a private X server (Xvfb with GLX) under the openbox
# window manager: scripts/xsession.sh COMMAND [ARGS...]
# XVFB_ARGS replaces the server's extension arguments (default +extension GLX).
set -euo pipefail

# The session is X alone, wherever the command was started from.
unset WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE

tmp=$(mktemp -d)
cleanup() {
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Another X server starting at the same moment (Xwayland picks its number by
# itself) can take the number Xvfb chose; Xvfb then dies, and a new one picks
# another number.
# -noreset: the server resets when its last client leaves, and a client
# arriving meanwhile (openbox after the readiness check) is turned away.
start_xvfb() {
  : >"$tmp/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset ${XVFB_ARGS:-+extension GLX} 3>"$tmp/display" \
    >"$tmp/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || return 1
    sleep 0.1
  done
  [ -s "$tmp/display" ] || return 1
  export DISPLAY=":$(head -n1 "$tmp/display")"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$xvfb" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
for attempt in 1 2 3; do
  start_xvfb && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
  [ "$attempt" = 3 ] && { cat "$tmp/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
done

openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.1
done
# Without the window manager every test of focus, full screen or geometry
# would fail later for a reason nobody could see.
if ! kill -0 "$wm" 2>/dev/null || ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  cat "$tmp/openbox.log" "$tmp/xvfb.log" >&2
  echo "openbox did not start" >&2
  exit 1
fi

# For tests that hold the window manager still to put its answers in a known order.
export WINDOW_MANAGER_PID=$wm
"$@"
