#!/usr/bin/env bash
# F11, Escape and a double-click take the fire to full screen and back.
source "$(dirname "$0")/lib.sh"
start
read -r sw sh < <(screen_size)
normal=$(geometry)
is_full() { read -r x y w h < <(geometry); [ "$x $y $w $h" = "0 0 $sw $sh" ]; }
is_normal() { [ "$(geometry)" = "$normal" ]; }

keys F11
wait_for is_full
keys Escape
wait_for is_normal
keys Escape
wait_for is_full
keys F11
wait_for is_normal

read -r x y w h < <(geometry)
xdotool mousemove $((x + w / 2)) $((y + h / 2))
sleep 0.3
xdotool click --repeat 2 --delay 80 1
wait_for is_full
xdotool mousemove $((sw / 2)) $((sh / 2))
sleep 0.3
xdotool click --repeat 2 --delay 80 1
wait_for is_normal

# Help, About... shows the About box.
menu 4 2
wait_about_focused
keys Return
wait_about_closed
keys ctrl+q
finish 0
