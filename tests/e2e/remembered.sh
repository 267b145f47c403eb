#!/usr/bin/env bash
# Settings changed through the real menu and sliders come back at the next
# start; SIGTERM saves like Quit; a renamed program keeps its own file.
source "$(dirname "$0")/lib.sh"
key() { sed -n "s/^$1=//p" "$HOME/.emberlyn"; }

start
menu 2 5        # Flame, Yellow
menu 3 0        # Sound, Mute
menu 2 2        # Flame, Rate...
read -r x y w h < <(geometry)
# Into the slider at the bottom, then three steps up with the keyboard.
xdotool mousemove $((x + 20)) $((y + h - 18)) click 1
sleep 0.3
keys Right Right Right
keys ctrl+q
finish 0
[ "$(key MenuYellow_Checked)" = 1 ] || fail "yellow not saved"
[ "$(key MenuMute_Checked)" = 1 ] || fail "mute not saved"
rate=$(key TrackBarBurningRate_Position)
[ "$rate" -ge 2 ] && [ "$rate" != 5 ] || fail "rate $rate not saved"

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

# Renamed, the program starts from the design values in a file of its own.
printf '[TApplication.FormSettings]\nMenuYellow_Checked=1\nMenuRed_Checked=0\n' >"$HOME/.emberlyn"
cp "$PROGRAM" "$WORK/flames"
start "$WORK/flames"
keys ctrl+q
finish 0
grep -q '^MenuRed_Checked=1$' "$HOME/.flames" || fail "renamed program did not start afresh"
grep -q '^MenuYellow_Checked=1$' "$HOME/.emberlyn" || fail "the other file was touched"
