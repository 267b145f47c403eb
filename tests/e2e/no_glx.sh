#!/usr/bin/env bash
# An X server without GLX: no fire to draw, but the window, its menu, the
# About box and the settings all work, and the program ends cleanly.
root=$(cd "$(dirname "$0")/../.." && pwd)
XVFB_ARGS="-extension GLX" exec "$root/scripts/xsession.sh" bash -c '
  source "$1/tests/e2e/lib.sh" "$2"
  xdpyinfo | grep -q GLX && fail "the server still offers GLX"
  start "$PROGRAM" 1
  menu 2 4        # Flame, Orange
  menu 4 2        # Help, About...
  wait_about_focused
  keys Return
  wait_about_closed
  keys ctrl+q
  finish 0
  grep -q "^MenuOrange_Checked=1$" "$HOME/.emberlyn" || fail "settings not saved"
' no_glx "$root" "$1"
