#!/usr/bin/env bash
# The display is kept awake natively on Wayland through the idle inhibitor, only while the
# fire is full screen and in sight: not in the window, not on a hidden workspace, and never
# through more than one inhibitor at a time. Sway's tree shows whether a view keeps the session
# awake (inhibit_idle); the program's requests, as WAYLAND_DEBUG logs them, show what it holds.
# With the compositor holding the display, a session bus that is not there (none in this
# session) is no failure to tell of.
# On a hidden workspace the protocol has the compositor ignore an inhibitor (its surface is not
# visible); the program lets it go all the same, as it lets the session bus's hold go.
source "$(dirname "$0")/session.sh"
session_start

# Waits until the program holds HELD inhibitors and sway agrees, and checks that it never
# held two.
held() {
  local want=$1 tree
  [ "$want" = 1 ] && tree=true || tree=false
  wait_for "[ \"\$(inhibitors | cut -d' ' -f1)\" = $want ] && [ \"\$(view .inhibit_idle)\" = $tree ]"
  local most
  read -r _ most < <(inhibitors)
  [ "$most" -le 1 ] || fail "$most inhibitors held at once"
}
# Nothing changes for a while: a second inhibitor, or one let go, would show by then.
stays() {
  sleep 1
  held "$@"
}
is_full() { [ "$(view .fullscreen_mode)" = 1 ]; }

start
stays 0
keys -k F11
wait_for is_full
held 1
stays 1
# Out of sight on another workspace, and back.
sway workspace 2
wait_for '[ "$(view .visible)" = false ]'
held 0
stays 0
sway workspace 1
wait_for '[ "$(view .visible)" = true ]'
held 1
# Back to the window, full screen again by a double-click, and back by Escape.
keys -k Escape
wait_for '! is_full'
held 0
read -r x y w h < <(geometry)
pointer dclick $((x + w / 2)) $((y + h / 2))
wait_for is_full
held 1
keys -k Escape
wait_for '! is_full'
stays 0
keys -M ctrl q -m ctrl
finish 0
told=$(grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$WORK/out.log" | grep 'emberlyn:' || true)
[ -z "$told" ] || fail "told while the compositor held the display: $told"
