#!/usr/bin/env bash
# In a Wayland session, with Qt's Wayland platform at hand, the program still opens on the X
# server (XWayland, on a desktop) unless the user chose a platform; a chosen one is respected.
source "$(dirname "$0")/lib.sh"
command -v weston >/dev/null || fail "weston is missing"
wayland_plugin=$(find /usr/lib -path '*/qt6/plugins/platforms/libqwayland-generic.so' | head -n1)
[ -n "$wayland_plugin" ] || fail "Qt's Wayland platform (qt6-wayland) is missing"

export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --use-pixman --socket=emberlyn-wayland \
  >"$WORK/weston.log" 2>&1 &
WESTON=$!
eval "$(trap -p EXIT | sed -e 's/^trap -- /lib_exit=/' -e 's/ EXIT$//')"
trap 'kill "$WESTON" 2>/dev/null; eval "$lib_exit"' EXIT
for _ in $(seq 300); do
  grep -q "launching '.*weston-desktop-shell'" "$WORK/weston.log" && break
  kill -0 "$WESTON" 2>/dev/null || { cat "$WORK/weston.log" >&2; fail "weston ended"; }
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/emberlyn-wayland" ] || { cat "$WORK/weston.log" >&2; fail "no Wayland display"; }
export WAYLAND_DISPLAY=emberlyn-wayland XDG_SESSION_TYPE=wayland
unset QT_QPA_PLATFORM

start "$PROGRAM" 0
keys ctrl+q
finish 0

# A platform the user set is theirs: on Wayland the window is a Wayland surface, not an X one.
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$PROGRAM" >"$WORK/out.log" 2>&1 &
PID=$!
for _ in $(seq 300); do
  grep -q 'set_title("Emberlyn")' "$WORK/out.log" && break
  kill -0 "$PID" 2>/dev/null || { cat "$WORK/out.log" >&2; fail "the program ended on Wayland"; }
  sleep 0.1
done
grep -q 'set_title("Emberlyn")' "$WORK/out.log" || fail "no Wayland window captioned Emberlyn"
! xdotool search --name '^Emberlyn$' >/dev/null 2>&1 || fail "an X window opened on Wayland"
kill -TERM "$PID"
finish 0
