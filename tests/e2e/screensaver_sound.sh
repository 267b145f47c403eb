#!/usr/bin/env bash
# In screensaver mode the fire is silent unless --sound asks for it, and then plays at the saved
# volume (a mute saved keeps it silent), with no window of its own ever active. The sound is
# captured by OpenAL Soft's wave output.
source "$(dirname "$0")/lib.sh"
SETTINGS=$HOME/.emberlyn
HOST_PID=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  rm -rf "$WORK"' EXIT
RATE=44100
unset ALSOFT_DRIVERS
export ALSOFT_CONF=$WORK/alsoft.conf

xlogo -title "saver host" -geometry 200x150+60+60 >/dev/null 2>&1 &
HOST_PID=$!
wait_for 'HOST=$(xdotool search --onlyvisible --name "^saver host$" 2>/dev/null | head -n1); [ -n "$HOST" ]'

# Runs the saver in the window with the settings given until a second of sound has been
# captured after the first frame; the capture is $WORK/$1.wav.
capture() {
  local name=$1 settings=$2; shift 2
  printf '[TApplication.FormSettings]\n%b' "$settings" >"$SETTINGS"
  printf '[general]\ndrivers=wave\nfrequency=%s\nchannels=stereo\nsample-type=float32\n[wave]\nfile=%s\n' \
    "$RATE" "$WORK/$name.wav" >"$ALSOFT_CONF"
  "$PROGRAM" --window-id "$HOST" "$@" >"$WORK/out.log" 2>&1 &
  PID=$!
  # The first frame is on the screen once the fire covers xlogo's white: the bottom burns and
  # the top is dark.
  wait_for 'import -window "$HOST" "$WORK/shot.png" 2>/dev/null && [ "$(convert "$WORK/shot.png" \
    -format "%[fx:mean.r > 0.02 && minima.r < 0.02 && maxima.r > 0.5]" info:)" = 1 ] &&
    [ "$(convert "$WORK/shot.png" -crop 180x30+10+0 +repage -format "%[fx:mean.r < 0.02]" info:)" = 1 ]'
  local from
  from=$(stat -c %s "$WORK/$name.wav")
  wait_for '[ "$(stat -c %s "$WORK/$name.wav")" -gt $((from + RATE * 8)) ]'
  kill -TERM "$PID"
  finish 0
}

# Peak and RMS of the first second from the first sound on.
measure() {
  python3 - "$WORK/$1.wav" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at, samples = 12, None
while at + 8 <= len(data):
    cid, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
    if cid == b'data':
        body = data[at + 8:at + 8 + min(size, len(data) - at - 8)]
        samples = struct.unpack('<%df' % (len(body) // 4), body[:len(body) // 4 * 4])
        break
    at += 8 + size + (size & 1)
if samples is None:
    sys.exit('no data chunk')
first = next((i for i, s in enumerate(samples) if abs(s) > 1e-6), len(samples))
part = samples[first:first + 2 * 44100]
peak = max((abs(s) for s in part), default=0.0)
rms = (sum(s * s for s in part) / len(part)) ** 0.5 if part else 0.0
print('%g %g %d' % (peak, rms, len(part)))
PY
}

capture silent 'TrackBarSoundVolume_Position=100\nMenuMute_Checked=0\n'
read -r peak _ _ < <(measure silent)
echo "without --sound: peak $peak"
[ "$peak" = 0 ] || fail "sound without --sound"

capture loud 'TrackBarSoundVolume_Position=100\nMenuMute_Checked=0\n' --sound
read -r peak loud n < <(measure loud)
echo "--sound at volume 100: peak $peak, rms $loud over $n samples"
[ "$n" = $((2 * RATE)) ] || fail "under a second of sound"
awk -v r="$loud" 'BEGIN { exit !(r > 0.01) }' || fail "no sound with --sound"

# The same stretch of the same loop, at a quarter of the volume.
capture quiet 'TrackBarSoundVolume_Position=25\nMenuMute_Checked=0\n' --sound
read -r peak quiet _ < <(measure quiet)
echo "--sound at volume 25: rms $quiet, $(awk -v q="$quiet" -v l="$loud" 'BEGIN { print q / l }') of 100's"
awk -v q="$quiet" -v l="$loud" 'BEGIN { exit !(q > 0.01 * l && q < 0.6 * l) }' ||
  fail "not at the saved volume"

capture muted 'TrackBarSoundVolume_Position=100\nMenuMute_Checked=1\n' --sound
read -r peak _ _ < <(measure muted)
echo "--sound, muted: peak $peak"
[ "$peak" = 0 ] || fail "a saved mute is not kept"
