#!/usr/bin/env bash
# The real program as a media player, driven from outside as a sound menu or
# playerctl does, with gdbus on a private session bus; and with no session
# bus at all, the program as ever; without a sound device, Stopped.
source "$(dirname "$0")/lib.sh"
NAME=org.mpris.MediaPlayer2.emberlyn
OBJECT=/org/mpris/MediaPlayer2
BUS= MONITOR=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null || true; [ -n "$MONITOR" ] && kill "$MONITOR" 2>/dev/null || true
  [ -n "$BUS" ] && kill "$BUS" 2>/dev/null || true; rm -rf "$WORK"' EXIT
key() { sed -n "s/^$1=//p" "$HOME/.emberlyn"; }

# No session bus: the window burns and quits as before.
DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus" start
keys ctrl+q
finish 0
[ "$(key MenuMute_Checked)" = 0 ] || fail "no settings written without a session bus"

dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/bus" >/dev/null 2>&1 &
BUS=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/bus"
wait_for "[ -S '$WORK/bus' ]"
call() { gdbus call --session --dest "$NAME" --object-path "$OBJECT" --method "$@"; }
get() { call org.freedesktop.DBus.Properties.Get "$1" "$2"; }
registered() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner "$NAME" | grep -q true; }

start
wait_for registered
[ "$(get org.mpris.MediaPlayer2 Identity)" = "(<'Emberlyn'>,)" ] || fail "identity: $(get org.mpris.MediaPlayer2 Identity)"
[ "$(get org.mpris.MediaPlayer2.Player PlaybackStatus)" = "(<'Playing'>,)" ] ||
  fail "status: $(get org.mpris.MediaPlayer2.Player PlaybackStatus)"
gdbus monitor --session --dest "$NAME" --object-path "$OBJECT" >"$WORK/monitor.log" 2>&1 &
MONITOR=$!
# The monitor listens once it has said so.
wait_for "grep -q 'Monitoring' '$WORK/monitor.log'"

# The monitor's log only grows: a status counts once it follows the one it answers.
status_after() { # STATUS AFTER
  awk -v want="PlaybackStatus': <'$1'>" -v after="PlaybackStatus': <'$2'>" \
    'index($0, after) { seen = 1 } seen && index($0, want) { found = 1 } END { exit !found }' \
    "$WORK/monitor.log"
}

# The menu's Mute, by keys, is seen on the bus; the bus's Play unmutes.
mnemonic s m
wait_for "grep -q \"PlaybackStatus': <'Paused'>\" '$WORK/monitor.log'"
call org.mpris.MediaPlayer2.Player.Play >/dev/null
wait_for "status_after Playing Paused"
# Pause and half the volume from the bus, then Quit: saved as Ctrl+Q saves.
call org.mpris.MediaPlayer2.Player.PlayPause >/dev/null
call org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player Volume '<0.5>' >/dev/null
wait_for "grep -q \"Volume': <0.5>\" '$WORK/monitor.log'"
call org.mpris.MediaPlayer2.Quit >/dev/null
finish 0
[ "$(key MenuMute_Checked)" = 1 ] || fail "PlayPause did not mute: $(cat "$HOME/.emberlyn")"
[ "$(key TrackBarSoundVolume_Position)" = 50 ] || fail "volume not saved: $(cat "$HOME/.emberlyn")"
wait_for "! registered"

# Without a sound device: stopped, whatever is asked; Mute still follows.
ALSOFT_DRIVERS=no-such-driver start
wait_for registered
[ "$(get org.mpris.MediaPlayer2.Player PlaybackStatus)" = "(<'Stopped'>,)" ] ||
  fail "status without a device: $(get org.mpris.MediaPlayer2.Player PlaybackStatus)"
call org.mpris.MediaPlayer2.Player.Play >/dev/null
[ "$(get org.mpris.MediaPlayer2.Player PlaybackStatus)" = "(<'Stopped'>,)" ] || fail "played without a device"
keys ctrl+q
finish 0
[ "$(key MenuMute_Checked)" = 0 ] || fail "Play without a device did not unmute"
