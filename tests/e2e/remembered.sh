#!/usr/bin/env bash
# Settings changed through the real menu and sliders come back at the next
# start; SIGTERM saves like Quit; a renamed program keeps its own file.
source "$(dirname "$0")/lib.sh"
key() { sed -n "s/^$1=//p" "$HOME/.emberlyn"; }

start
menu 2 5        # Flame, Yellow
menu 3 0        # Sound, Mute
full=$(view_height)
menu 2 2        # Flame, Rate...
# The panel is in place once the view has made room for it.
wait_for "[ \$(view_height) -lt $full ]"
read -r x y w h < <(geometry)
# A click on the slider's tick marks gives it the focus and leaves it at 5;
# then three steps up with the keyboard.
xdotool mousemove $((x + 20)) $((y + h - 18)) click 1
keys Right Right Right
keys ctrl+q
finish 0
[ "$(key MenuYellow_Checked)" = 1 ] || fail "yellow not saved"
[ "$(key MenuMute_Checked)" = 1 ] || fail "mute not saved"
rate=$(key TrackBarBurningRate_Position)
[ "$rate" = 8 ] || fail "rate $rate saved instead of 8"

# Again: the restored state is what the next close writes, with one change.
start
menu 3 0        # Sound, Mute: off again
keys ctrl+q
finish 0
[ "$(key MenuYellow_Checked)" = 1 ] || fail "yellow not restored"
[ "$(key MenuRed_Checked)" = 0 ] || fail "red came back"
[ "$(key TrackBarBurningRate_Position)" = "$rate" ] || fail "rate not restored"
[ "$(key MenuMute_Checked)" = 0 ] || fail "mute not toggled after restore"

# A polite termination saves too.
rm "$HOME/.emberlyn"
start
kill -TERM "$PID"
finish 0
[ "$(key MenuRed_Checked)" = 1 ] || fail "SIGTERM did not save"

# Logging out while the modal About box is up: SIGTERM saves all the same.
rm "$HOME/.emberlyn"
start
menu 2 4        # Flame, Orange
menu 4 2        # Help, About...
wait_about_focused
kill -TERM "$PID"
finish 0
[ "$(key MenuOrange_Checked)" = 1 ] || fail "SIGTERM with the About box up did not save"

# Closed with the title bar's close button.
rm "$HOME/.emberlyn"
start
menu 2 4        # Flame, Orange
read -r x y w h < <(geometry)
read -r _ right top _ < <(xprop -id "$WINDOW" _NET_FRAME_EXTENTS | tr -dc '0-9 ' | xargs)
# Openbox's close button is the title bar's last, centred 11 pixels in from
# the frame's right edge.
xdotool mousemove $((x + w + right - 11)) $((y - top / 2)) click 1
finish 0
[ "$(key MenuOrange_Checked)" = 1 ] || fail "closing from the title bar did not save"

# Renamed, the program starts from the design values in a file of its own.
printf '[TApplication.FormSettings]\nMenuYellow_Checked=1\nMenuRed_Checked=0\n' >"$HOME/.emberlyn"
cp "$PROGRAM" "$WORK/flames"
start "$WORK/flames"
keys ctrl+q
finish 0
grep -q '^MenuRed_Checked=1$' "$HOME/.flames" || fail "renamed program did not start afresh"
grep -q '^MenuYellow_Checked=1$' "$HOME/.emberlyn" || fail "the other file was touched"
