#!/usr/bin/env bash
# An X server without GLX: the CPU draws the fire, and the window, its menu,
# the About box and the settings all work, and the program ends cleanly.
root=$(cd "$(dirname "$0")/../.." && pwd)
XVFB_ARGS="-extension GLX" exec "$root/scripts/xsession.sh" bash -c '
  source "$1/tests/e2e/lib.sh" "$2"
  xdpyinfo | grep -q GLX && fail "the server still offers GLX"
  start "$PROGRAM" 1
  read -r _ _ w h < <(geometry)
  burning() {
    bottom=$(mean "700x60+50+$((h - 80))" red)
    awk -v b="$bottom" "BEGIN { exit !(b > 0.3) }"
  }
  wait_for burning
  echo "red at the bottom: $bottom"
  menu 2 4        # Flame, Orange
  menu 4 2        # Help, About...
  wait_about_focused
  keys Return
  wait_about_closed
  keys ctrl+q
  finish 0
  grep -q "^MenuOrange_Checked=1$" "$HOME/.emberlyn" || fail "settings not saved"
' no_glx "$root" "$1"
