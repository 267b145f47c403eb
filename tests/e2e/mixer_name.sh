#!/usr/bin/env bash
# In a real PulseAudio server's mixer the fire's sound is Emberlyn with its icon, and the program
# has the role of music, whatever the executable is called; a name the user gives through PULSE_PROP wins, and
# the fire adds what the user left out.
source "$(dirname "$0")/lib.sh"
command -v pulseaudio >/dev/null && command -v pactl >/dev/null || fail "pulseaudio is missing"

# A server of its own: a silent sink, and a socket that asks no cookie.
SOCKET=$WORK/pulse.sock
mkdir -p "$WORK/pulse-home" && mkdir -m 700 "$WORK/pulse-run"
HOME=$WORK/pulse-home XDG_RUNTIME_DIR=$WORK/pulse-run \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  -L module-null-sink -L "module-native-protocol-unix auth-anonymous=1 socket=$SOCKET" \
  >"$WORK/pulse.log" 2>&1 &
PULSE=$!
trap 'kill "$PULSE" 2>/dev/null; [ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT
export PULSE_SERVER=unix:$SOCKET ALSOFT_DRIVERS=pulse
wait_for 'pactl info >/dev/null 2>&1'

# A property of the program's stream or of its client: "sink-input"/"client" KEY.
property() {
  pactl list "$1s" | awk -v key="$2" '
    function done() { if (binary == "\"emberlyn\"") print value; binary = value = "" }
    /^(Sink Input|Client) #/ { done() }
    $1 == "application.process.binary" { binary = $3 }
    $1 == key { sub(/^[^=]*= /, ""); value = $0 }
    END { done() }'
}

# The executable under another name, as a user's copy might be.
ln -s "$PROGRAM" "$WORK/fire"
check() { # PULSE_PROP name icon
  PULSE_PROP=$1 start "$WORK/fire"
  wait_for '[ -n "$(property sink-input application.name)" ]'
  local name icon role
  name=$(property sink-input application.name)
  icon=$(property sink-input application.icon_name)
  role=$(property client media.role)
  # The stream's own role, as a rule that corks music for a call would read it: OpenAL Soft 1.19
  # blanks it, so it is shown here and never promised.
  echo "PULSE_PROP '$1': name $name, icon $icon, role $role; the stream's role" \
    "$(property sink-input media.role)"
  [ "$name" = "\"$2\"" ] || fail "the mixer names the sound $name, not $2"
  [ "$icon" = "\"$3\"" ] || fail "the mixer shows the icon $icon, not $3"
  [ "$role" = '"music"' ] || fail "the role is $role, not music"
  keys ctrl+q
  finish 0
}
check "" Emberlyn org.example.Emberlyn
check "application.name='Log Fire'" "Log Fire" org.example.Emberlyn
