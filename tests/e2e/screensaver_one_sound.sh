#!/usr/bin/env bash
# A saver runs one copy per monitor; with --sound exactly one of them plays, and when it ends,
# by a crash or cleanly, one of those left takes over. Each copy's sound is captured on its own
# by OpenAL Soft's wave output: a copy that never plays never opens an audio device, so its
# capture file is never made, and it holds no device open.
source "$(dirname "$0")/lib.sh"
SETTINGS=$HOME/.emberlyn
HOSTS=()
COPIES=()
trap 'for p in "${COPIES[@]}" "${HOSTS[@]}"; do kill -9 "$p" 2>/dev/null || true; done; rm -rf "$WORK"' EXIT
RATE=44100
unset ALSOFT_DRIVERS
HEARING=${EMBERLYN_HEARING:?the capture reader fire_hearing}
# The copies agree on their turn here, apart from anything else running on the machine.
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[TApplication.FormSettings]\nTrackBarSoundVolume_Position=100\nMenuMute_Checked=0\n' >"$SETTINGS"

# host NAME X: a window of another client to draw in, named "saver NAME"; its id is in the
# variable NAME.
host() {
  xlogo -title "saver $1" -geometry "200x150+$2+60" >/dev/null 2>&1 &
  HOSTS+=($!)
  wait_for "xdotool search --onlyvisible --name '^saver $1\$' >/dev/null 2>&1"
  printf -v "$1" '%s' "$(xdotool search --onlyvisible --name "^saver $1\$" | head -n1)"
}

# copy NAME HOST: a copy with --sound in HOST, captured into $WORK/NAME.wav; its pid is in the
# variable NAME.
copy() {
  printf '[general]\ndrivers=wave\nfrequency=%s\nchannels=stereo\nsample-type=float32\nresampler=point\noutput-limiter=false\n[wave]\nfile=%s\n' \
    "$RATE" "$WORK/$1.wav" >"$WORK/$1.conf"
  ALSOFT_CONF=$WORK/$1.conf "$PROGRAM" --window-id "$2" --sound >"$WORK/$1.log" 2>&1 &
  COPIES+=($!)
  printf -v "$1" '%s' $!
}

drawing() { wait_for "fire_drawn $1"; }

size() { stat -c %s "$WORK/$1.wav" 2>/dev/null || echo 0; }
# Waits for another second of sound in a capture.
plays_on() {
  local from
  from=$(size "$1")
  wait_for "[ \$(size $1) -gt $((from + RATE * 8)) ]"
}

# The audio devices a process holds open: capture files or sound cards.
devices() { ls -l /proc/"$1"/fd 2>/dev/null | grep -cE '\.wav$|/dev/snd/' || true; }

# silent NAME: the copy has no audio device open, and never had.
silent() {
  [ ! -e "$WORK/$1.wav" ] || fail "$1 opened an audio device"
  [ "$(devices "${!1}")" = 0 ] || fail "$1 holds an audio device open"
}

# hear NAME: the fire sound at full volume in the capture. A capture whose writer was killed
# still says it holds no samples: its sizes are set to what the file holds first.
hear() {
  cp "$WORK/$1.wav" "$WORK/heard.wav"
  python3 - "$WORK/heard.wav" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
struct.pack_into('<I', data, 4, len(data) - 8)
at = 12
while at + 8 <= len(data):
    kind, size = data[at:at + 4], struct.unpack_from('<I', data, at + 4)[0]
    if kind == b'data':
        struct.pack_into('<I', data, at + 4, (len(data) - at - 8) // 8 * 8)
        break
    at += 8 + size + (size & 1)
open(path, 'wb').write(data)
PY
  local peak stages frames l r
  read -r peak stages frames l r <<<"$("$HEARING" "$WORK/heard.wav")" || fail "unreadable capture $1"
  echo "$1: peak $peak, bed gain $l/$r over $frames frames"
  [ "$stages" -ge 1 ] && [ "$frames" -ge $((RATE / 2)) ] || fail "no steady fire sound from $1"
  awk -v l="$l" -v r="$r" 'BEGIN { exit !(l > 0.1 && r > 0.1) }' || fail "$1 is not at the saved volume"
}

host left 40
host right 400

# The first copy plays; the second, started while the first plays, stays silent.
copy first "$left"
drawing "$left"
plays_on first
[ "$(devices "$first")" = 1 ] || fail "the playing copy holds no audio device open"
copy second "$right"
drawing "$right"
plays_on first
silent second
hear first

# The playing copy crashes: the second takes over, and keeps playing.
kill -9 "$first"
wait "$first" 2>/dev/null || true
plays_on second
plays_on second

# A copy started now, in the first one's place, stays silent while the second plays.
copy third "$left"
drawing "$left"
plays_on second
silent third

# The second ends as a saver ends it: the third takes over.
kill -TERM "$second"
PID=$second finish 0
hear second
plays_on third
hear third
kill -TERM "$third"
PID=$third finish 0
