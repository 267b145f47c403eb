#!/usr/bin/env bash
# Every command works without a mouse: Alt and a menu's letter open it, an item's letter runs it.
source "$(dirname "$0")/lib.sh"
key() { sed -n "s/^$1=//p" "$HOME/.emberlyn"; }
start
read -r sw sh < <(screen_size)
normal=$(geometry)
is_full() { read -r x y w h < <(geometry); [ "$x $y $w $h" = "0 0 $sw $sh" ]; }
is_normal() { [ "$(geometry)" = "$normal" ]; }
about_shown() { xdotool search --onlyvisible --name '^About Emberlyn$' >/dev/null; }

mnemonic l y    # Flame, Yellow
mnemonic s m    # Sound, Mute
mnemonic v f    # View, Full Screen
wait_for is_full
mnemonic v f
wait_for is_normal
mnemonic h a    # Help, About...
# Return pressed before the box has the focus would go to the main window.
wait_about_focused
keys Return
wait_for "! about_shown"
wait_for "[ \"\$(xdotool getwindowfocus)\" = $WINDOW ]"
mnemonic f q    # Files, Quit
finish 0
[ "$(key MenuYellow_Checked)" = 1 ] || fail "Alt+L, Y did not choose yellow"
[ "$(key MenuRed_Checked)" = 0 ] || fail "red is still chosen"
[ "$(key MenuMute_Checked)" = 1 ] || fail "Alt+S, M did not mute"
