#!/usr/bin/env bash
# In screensaver mode the fire opens no audio device unless --sound asks for it, and then plays
# at the saved volume (a mute saved keeps it silent, its mixer stopped), with no window of its
# own ever active. The sound is captured by OpenAL Soft's wave output and the bed's gain fitted
# against the loop, sample by sample, blind to the crackles.
source "$(dirname "$0")/lib.sh"
SETTINGS=$HOME/.emberlyn
HOST_PID=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  rm -rf "$WORK"' EXIT
RATE=44100
unset ALSOFT_DRIVERS
export ALSOFT_CONF=$WORK/alsoft.conf
HEARING=${EMBERLYN_HEARING:?the capture reader fire_hearing}

xlogo -title "saver host" -geometry 200x150+60+60 >/dev/null 2>&1 &
HOST_PID=$!
wait_for 'HOST=$(xdotool search --onlyvisible --name "^saver host$" 2>/dev/null | head -n1); [ -n "$HOST" ]'

# Runs the saver in the window with the settings given until a second of sound has been
# captured after the first frame; the capture is $WORK/$1.wav.
capture() {
  local name=$1 settings=$2; shift 2
  printf '[TApplication.FormSettings]\n%b' "$settings" >"$SETTINGS"
  # Point sampling, so the loop can be matched in the capture; no limiter, so the capture is the
  # mix as it sums.
  printf '[general]\ndrivers=wave\nfrequency=%s\nchannels=stereo\nsample-type=float32\nresampler=point\noutput-limiter=false\n[wave]\nfile=%s\n' \
    "$RATE" "$WORK/$name.wav" >"$ALSOFT_CONF"
  "$PROGRAM" --window-id "$HOST" "$@" >"$WORK/out.log" 2>&1 &
  PID=$!
  wait_for 'fire_drawn "$HOST"'
  if [ "${QUIET:-}" ]; then
    # Nothing to hear, so nothing mixed: the output stops growing a moment after the start.
    wait_for 'unchanged "$WORK/$name.wav"'
  else
    local from
    from=$(stat -c %s "$WORK/$name.wav")
    wait_for '[ "$(stat -c %s "$WORK/$name.wav")" -gt $((from + RATE * 8)) ]'
  fi
  kill -TERM "$PID"
  finish 0
}
# True once a file has kept its size over a second; a mixer at work writes every few
# hundredths of one.
unchanged() {
  local before
  before=$(stat -c %s "$1")
  sleep 1
  [ "$(stat -c %s "$1")" = "$before" ]
}

# PEAK STAGES FRAMES LEFT RIGHT: the loudest sample, the stretches of one bed gain, the longest
# one's length and its gain per channel.
hear() {
  HEARD=$("$HEARING" "$WORK/$1.wav") || fail "unreadable capture $1"
  read -r PEAK STAGES FRAMES GAIN_L GAIN_R <<<"$HEARD"
}

# Without --sound no audio device is opened at all: once the fire is on the screen (the device
# would be open before that) the capture file has not been made, and no device is held open.
silent() {
  printf '[TApplication.FormSettings]\nTrackBarSoundVolume_Position=100\nMenuMute_Checked=0\n' >"$SETTINGS"
  printf '[general]\ndrivers=wave\n[wave]\nfile=%s\n' "$WORK/silent.wav" >"$ALSOFT_CONF"
  "$PROGRAM" --window-id "$HOST" >"$WORK/out.log" 2>&1 &
  PID=$!
  wait_for 'fire_drawn "$HOST"'
  [ ! -e "$WORK/silent.wav" ] || fail "an audio device opened without --sound"
  ! ls -l /proc/"$PID"/fd | grep -qE '\.wav$|/dev/snd/' || fail "a device is held open without --sound"
  kill -TERM "$PID"
  finish 0
}
silent
echo "without --sound: no audio device opened"

capture loud 'TrackBarSoundVolume_Position=100\nMenuMute_Checked=0\n' --sound
hear loud
echo "--sound at volume 100: peak $PEAK, bed gain $GAIN_L/$GAIN_R over $FRAMES frames, $STAGES stretch(es)"
[ "$STAGES" -ge 1 ] && [ "$FRAMES" -ge $((RATE / 2)) ] || fail "no steady fire sound with --sound"
awk -v p="$PEAK" 'BEGIN { exit !(p < 1) }' || fail "the mix reached full scale"
awk -v l="$GAIN_L" -v r="$GAIN_R" 'BEGIN { exit !(l > 0.1 && r > 0.1) }' || fail "no sound with --sound"
LOUD_L=$GAIN_L LOUD_R=$GAIN_R

# The same loop at a quarter of the volume: its bed at a quarter of the gain, whatever the
# crackles on top.
capture quiet 'TrackBarSoundVolume_Position=25\nMenuMute_Checked=0\n' --sound
hear quiet
echo "--sound at volume 25: peak $PEAK, bed gain $GAIN_L/$GAIN_R over $FRAMES frames," \
  "$(awk -v q="$GAIN_L" -v l="$LOUD_L" 'BEGIN { print q / l }') of 100's"
[ "$STAGES" -ge 1 ] && [ "$FRAMES" -ge $((RATE / 2)) ] || fail "no steady fire sound at volume 25"
awk -v ql="$GAIN_L" -v qr="$GAIN_R" -v ll="$LOUD_L" -v lr="$LOUD_R" \
  'function off(x) { return x < 0 ? -x : x } BEGIN { exit !(off(ql / ll - 0.25) < 1e-3 && off(qr / lr - 0.25) < 1e-3) }' ||
  fail "not at the saved volume"

QUIET=1 capture muted 'TrackBarSoundVolume_Position=100\nMenuMute_Checked=1\n' --sound
hear muted
echo "--sound, muted: peak $PEAK"
[ "$PEAK" = 0 ] || fail "a saved mute is not kept"
