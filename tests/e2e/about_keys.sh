#!/usr/bin/env bash
# Keys held as a person holds them close the About box and never change full screen: the box
# goes on the press, and the release then reaches the main window, which never saw the press.
source "$(dirname "$0")/lib.sh"
start
read -r sw sh < <(screen_size)
normal=$(geometry)
is_full() { read -r x y w h < <(geometry); [ "$x $y $w $h" = "0 0 $sw $sh" ]; }
is_normal() { [ "$(geometry)" = "$normal" ]; }
shown() { xdotool search --onlyvisible --name '^About Emberlyn$' >/dev/null; }
hold() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; }

# By the time the box shows again, the program has handled the release before it, and the
# window manager every change of state asked before the box: the geometry is settled.
check() {
  menu 4 2
  wait_for shown
  "$1" || fail "$2 held in the About box changed full screen"
}

menu 4 2
wait_for shown
for key in Escape Return Escape; do
  hold "$key"
  wait_for "! shown"
  check is_normal "$key"
done

# The same from full screen.
hold Return
wait_for "! shown"
keys F11
wait_for is_full
menu 4 2
wait_for shown
for key in Escape Return; do
  hold "$key"
  wait_for "! shown"
  check is_full "$key"
done
hold Return
wait_for "! shown"
# A key the window saw pressed still acts on its release.
hold Escape
wait_for is_normal
keys ctrl+q
finish 0
