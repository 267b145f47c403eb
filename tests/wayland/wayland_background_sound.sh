#!/usr/bin/env bash
# The desktop's background on Wayland with --sound plays the fire sound at the saved volume
# from its first frame on, silent when the settings say muted (its mixer stopped), and opens no
# audio device at all without --sound. SIGTERM ends it with exit 0, the device closed cleanly and
# the settings file untouched. The sound is captured by OpenAL Soft's wave output and the bed's
# gain fitted against the loop, sample by sample, blind to the crackles. A sleep timer with
# --timer-action suspend asks logind to suspend the computer once the fade is over.
source "$(dirname "$0")/session.sh"
HEARING=${EMBERLYN_HEARING:?the capture reader fire_hearing}
RATE=44100
session_start

SETTINGS=$USER_HOME/.emberlyn
CONF=$WORK/alsoft.conf
# Written by the session's user, read here.
CAPTURES=$USER_HOME

# Starts the background with the settings and options given, its sound (if any) captured into
# $CAPTURES/$1.wav, and waits for its first frame.
start_background() {
  local name=$1 settings=$2; shift 2
  printf '%s\n' '; kept as it is' '[TApplication.FormSettings]' >"$SETTINGS"
  printf '%b' "$settings" >>"$SETTINGS"
  chmod 644 "$SETTINGS"
  cp "$SETTINGS" "$WORK/settings.before"
  # Point sampling, so the loop can be matched in the capture; no limiter, so the capture is the
  # mix as it sums.
  printf '[general]\ndrivers=wave\nfrequency=%s\nchannels=stereo\nsample-type=float32\nresampler=point\noutput-limiter=false\n[wave]\nfile=%s\n' \
    "$RATE" "$CAPTURES/$name.wav" >"$CONF"
  chmod 644 "$CONF"
  # Emptied before the start, not by the start's redirection alone: on a busy machine the wait
  # below may count the last run's frames before the new process runs.
  : >"$WORK/out.log"
  as_user_exec env ALSOFT_CONF="$CONF" WAYLAND_DEBUG=client XDG_SESSION_TYPE=wayland \
    ${SYSTEM_BUS:+"DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM_BUS"} \
    "$PROGRAM" --background "$@" >"$WORK/out.log" 2>&1 &
  PID=$!
  wait_for 'kill -0 $PID 2>/dev/null || fail "the program ended"; [ "$(frames)" -ge 1 ]'
}

# Ends the background by SIGTERM: exit 0, the settings as they were, byte for byte.
stop_background() {
  kill -TERM "$PID"
  finish 0
  cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the settings file changed"
}

# True once a file has kept its size over a second; a mixer at work writes every few
# hundredths of one.
unchanged() {
  local before
  before=$(stat -c %s "$1")
  sleep 1
  [ "$(stat -c %s "$1")" = "$before" ]
}

# Captures a second and a half of sound after the first frame (with QUIET set: until the output
# stops, as nothing is heard), then ends the background; the device closed cleanly has written
# the capture's sizes into its header.
capture() {
  local name=$1 from size riff data
  start_background "$@"
  wait_for "[ -s '$CAPTURES/$name.wav' ]"
  if [ "${QUIET:-}" ]; then
    wait_for "unchanged '$CAPTURES/$name.wav'"
  else
    from=$(stat -c %s "$CAPTURES/$name.wav")
    wait_for "[ \"\$(stat -c %s '$CAPTURES/$name.wav')\" -gt $((from + RATE * 8 * 3 / 2)) ]"
  fi
  stop_background
  size=$(stat -c %s "$CAPTURES/$name.wav")
  riff=$(od -An -tu4 -j4 -N4 "$CAPTURES/$name.wav" | tr -d ' ')
  [ "$riff" = $((size - 8)) ] || fail "$name: the audio device was not closed cleanly"
  HEARD=$("$HEARING" "$CAPTURES/$name.wav" --over) || fail "unreadable capture $name"
  read -r PEAK STAGES FRAMES GAIN_L GAIN_R OVER <<<"$HEARD"
}

# Without --sound no audio device is opened at all: it would be open before the first frame,
# yet there is no capture file, and the program holds no device.
start_background silent 'TrackBarSoundVolume_Position=100\nMenuMute_Checked=0\n'
[ ! -e "$CAPTURES/silent.wav" ] || fail "an audio device opened without --sound"
! ls -l /proc/"$PID"/fd | grep -qE '\.wav$|/dev/snd/' || fail "a device is held open without --sound"
stop_background
echo "without --sound: no audio device opened"

# The bed at the gain the saved volume gives, as the window plays it: the slider's position over
# 100, whatever the crackles on top, and whatever else the settings hold.
at_volume() {
  local volume=$1 settings=$2
  capture "v$volume" "${settings}TrackBarSoundVolume_Position=$volume\nMenuMute_Checked=0\n" --sound
  echo "--sound at volume $volume: peak $PEAK, bed gain $GAIN_L/$GAIN_R over $FRAMES frames," \
    "$STAGES stretch(es), $OVER the loudest beside the bed"
  CRACKLED=$(awk -v a="${CRACKLED:-0}" -v o="$OVER" 'BEGIN { print (o > a ? o : a) }')
  [ "$STAGES" -ge 1 ] && [ "$FRAMES" -ge "$RATE" ] || fail "no steady fire sound at volume $volume"
  awk -v p="$PEAK" 'BEGIN { exit !(p < 1) }' || fail "the mix reached full scale"
  awk -v l="$GAIN_L" -v r="$GAIN_R" -v g="$(awk -v v="$volume" 'BEGIN { print v / 100 }')" \
    'function off(x) { return x < 0 ? -x : x } BEGIN { exit !(off(l / g - 1) < 1e-3 && off(r / g - 1) < 1e-3) }' ||
    fail "volume $volume: bed gain $GAIN_L/$GAIN_R"
}
at_volume 100 ''
at_volume 37 'MenuYellow_Checked=1\nTrackBarFlameWidth_Position=60\n'
# Eight crackles a second at random: none in two seconds and more is as good as never.
awk -v o="$CRACKLED" 'BEGIN { exit !(o > 0.01) }' || fail "no crackles over the bed: $CRACKLED"

QUIET=1 capture muted 'TrackBarSoundVolume_Position=100\nMenuMute_Checked=1\n' --sound
echo "--sound, muted: peak $PEAK"
[ "$PEAK" = 0 ] || fail "a saved mute is not kept"

# The sleep timer fades the sound out with the fire, over half a minute, and then the program
# ends by itself. It ends only once the fade is over, so the capture's last quarter second,
# mixed then (a mixer that fell behind catches up at the gains of the moment), is all but silent
# beside the sound at full volume. Asked to, it suspends the computer first: logind stands in on
# a private bus standing in for the system bus, and logs the calls it gets.
SYSTEM_BUS=unix:path=$USER_HOME/system_bus
LOGIND_LOG=$USER_HOME/logind.log
(as_user_exec dbus-daemon --session --nofork --nopidfile --address="$SYSTEM_BUS") &
BUS=$!
wait_for "[ -S '$USER_HOME/system_bus' ]"
(as_user_exec env DBUS_SESSION_BUS_ADDRESS="$SYSTEM_BUS" python3 \
  "$(reachable "$(dirname "$0")/../logind_standin.py")" "$LOGIND_LOG") &
LOGIND=$!
trap 'kill "$LOGIND" "$BUS" 2>/dev/null; session_end' EXIT
wait_for "grep -q ready '$LOGIND_LOG' 2>/dev/null"
start_background faded 'TrackBarSoundVolume_Position=100\nMenuMute_Checked=0\n' --sound --timer 0.01 \
  --timer-action suspend
wait_for '! kill -0 $PID 2>/dev/null' 120
finish 0
calls=$(grep -v '^ready$' "$LOGIND_LOG" || true)
echo "--timer-action suspend: logind heard '$calls'"
[ "$calls" = "suspend False" ] || fail "logind was asked: '$calls'"
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the settings file changed"
read -r WHOLE TAIL < <(python3 - "$CAPTURES/faded.wav" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = 12
while at + 8 <= len(data):
    tag, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
    if tag == b'data':
        body = data[at + 8:at + 8 + size]
        break
    at += 8 + size + (size & 1)
samples = struct.unpack('<%df' % (len(body) // 4), body[:len(body) // 4 * 4])
tail = samples[-44100 // 4 * 2:]
print(max(map(abs, samples)), max(map(abs, tail)))
PY
)
echo "--timer: peak $WHOLE, in the last quarter second $TAIL"
awk -v w="$WHOLE" -v t="$TAIL" 'BEGIN { exit !(w > 0.05 && t < 0.05 * w) }' ||
  fail "the sound did not fade out with the fire: peak $WHOLE, at the end $TAIL"
