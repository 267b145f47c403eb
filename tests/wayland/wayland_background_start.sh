#!/usr/bin/env bash
# The background's start as a user's session meets it. Whatever stands where the settings file
# belongs (a directory, a FIFO, a link to /dev/zero, a sparse file of 3 GiB, text that is not
# UTF-8) it draws its fire without waiting on it or reading it whole, says nothing, and leaves it
# as it was. SIGTERM ends it with exit 0 at any moment, also while the compositor has not yet
# answered it, and so does a logout's SIGHUP. How long it took is shown; the bound checked is far above it, as a busy machine
# may be slow, and below what a program that never sees the signal takes.
#
# Frames are the buffers attached to the background's surfaces, as WAYLAND_DEBUG logs them.
source "$(dirname "$0")/session.sh"
session_start

SETTINGS=$USER_HOME/.emberlyn

start_background() {
  # Emptied before the program starts: the job's own redirection comes in its own time, and
  # the last run's log would tell of frames this one has not drawn.
  : >"$WORK/out.log"
  as_user_exec env WAYLAND_DEBUG=client XDG_SESSION_TYPE=wayland "$PROGRAM" --background \
    >"$WORK/out.log" 2>&1 &
  PID=$!
}

# What the program printed itself, without WAYLAND_DEBUG's lines.
said() { grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$WORK/out.log" || true; }

# Sends SIGTERM (or the signal given) and waits for the program's end, which must be exit 0
# within five seconds.
terminate() {
  local t0 t1 end code=0 signal=${2:-TERM}
  t0=$(now)
  kill -"$signal" "$PID"
  end=$((SECONDS + 5))
  while kill -0 "$PID" 2>/dev/null; do
    [ $SECONDS -le $end ] || fail "$1: still running five seconds after SIG$signal"
    sleep 0.02
  done
  t1=$(now)
  wait "$PID" || code=$?
  PID=
  echo "$1: SIG$signal to the end: $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }') s"
  [ "$code" = 0 ] || fail "$1: exit code $code"
}

# While the compositor does not answer, the program waits for it in its start; SIGTERM still
# ends it. A stopped compositor must go on whatever happens, or it could not be ended.
trap 'kill -CONT "$SWAY_PID" 2>/dev/null; session_end' EXIT
kill -STOP "$SWAY_PID"
start_background
wait_for 'kill -0 $PID 2>/dev/null || fail "the program ended: $(said)"; grep -q " -> wl_display@1\.sync(" "$WORK/out.log"'
terminate "compositor not answering"
kill -CONT "$SWAY_PID"
trap 'session_end' EXIT

# Makes what stands where the settings file belongs, readable by the session's user.
make_settings() {
  rm -rf "$SETTINGS"
  case $1 in
  directory) mkdir -m 755 "$SETTINGS" ;;
  FIFO) mkfifo -m 644 "$SETTINGS" ;;
  "link to /dev/zero") ln -s /dev/zero "$SETTINGS" ;;
  "3 GiB sparse file") truncate -s 3G "$SETTINGS" && chmod 644 "$SETTINGS" ;;
  "invalid UTF-8")
    printf '\xfe\xff\n[TApplication.FormSettings]\n\x80\nMenuYellow_Checked=1\xe3\x80\nTrackBarFlameDecay_Position=\xc0\xa04\n' >"$SETTINGS"
    chmod 644 "$SETTINGS"
    ;;
  esac
}

for kind in directory FIFO "link to /dev/zero" "3 GiB sparse file" "invalid UTF-8"; do
  make_settings "$kind"
  before=$(stat -c '%F %i %s %Y' "$SETTINGS")
  start_background
  wait_for 'kill -0 $PID 2>/dev/null || fail "$kind: the program ended: $(said)"; [ "$(frames)" -ge 1 ]'
  # Its memory at its fullest: a little for the fire and its buffers, not the file's size.
  most=$(awk '/^VmHWM:/ { print $2 }' "/proc/$PID/status")
  echo "$kind: at most $((most / 1024)) MiB resident"
  [ "$most" -lt $((1024 * 1024)) ] || fail "$kind: $((most / 1024)) MiB resident"
  terminate "$kind"
  [ -z "$(said)" ] || fail "$kind: the program said: $(said)"
  [ "$(stat -c '%F %i %s %Y' "$SETTINGS")" = "$before" ] || fail "$kind: the settings file changed"
done

# The session's hangup at logout ends it as SIGTERM does.
rm -rf "$SETTINGS"
start_background
wait_for 'kill -0 $PID 2>/dev/null || fail "hangup: the program ended: $(said)"; [ "$(frames)" -ge 1 ]'
terminate hangup HUP
[ ! -e "$SETTINGS" ] || fail "hangup: a settings file was written"
echo "PASS"
