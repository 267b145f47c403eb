#!/usr/bin/env bash
# Keys held as a person holds them close the About box and never change full screen: the box
# goes on the press, and the release then reaches the main window, which never saw the press.
source "$(dirname "$0")/lib.sh"
start
read -r sw sh < <(screen_size)
normal=$(geometry)
is_full() { read -r x y w h < <(geometry); [ "$x $y $w $h" = "0 0 $sw $sh" ]; }
is_normal() { [ "$(geometry)" = "$normal" ]; }
box() { xdotool search --onlyvisible --name '^About Emberlyn$' 2>/dev/null | head -n1; }
shown() { [ -n "$(box)" ]; }
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
box_focused() { local id; id=$(box) && [ -n "$id" ] && focused "$id"; }
hold() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; }
# Help, About..., once the main window has the keys, until the box has them.
open_box() {
  wait_for "focused $WINDOW"
  menu 4 2
  wait_for box_focused
}
# By the time the box shows again, the program has handled the release before it, and the
# window manager every change of state asked before the box: the geometry is settled.
close_and_check() {
  hold "$1"
  wait_for "! shown"
  open_box
  "$2" || fail "$1 held in the About box changed full screen"
}

open_box
for key in Escape Return Escape; do close_and_check "$key" is_normal; done
hold Return
wait_for "! shown"

# The same from full screen.
wait_for "focused $WINDOW"
keys F11
wait_for is_full
open_box
for key in Escape Return; do close_and_check "$key" is_full; done
hold Return
wait_for "! shown"

# A key the window saw pressed still acts on its release.
wait_for "focused $WINDOW"
hold Escape
wait_for is_normal
keys ctrl+q
finish 0
