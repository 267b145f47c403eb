#!/usr/bin/env bash
# The real XScreenSaver daemon runs Emberlyn from its programs: line: once activated, the screen
# shows the fire (bright at the bottom, dark at the top); once deactivated, Emberlyn has exited 0
# on the daemon's SIGTERM and left no settings file (how fast is bench/saver_cost.sh's to
# measure). The daemon refuses to run as root, so it runs as nobody, on an X server of its own
# that lets any user in.
source "$(dirname "$0")/lib.sh"
NOBODY=65534
XVFB= DAEMON= EMBER=
trap 'for p in $EMBER $DAEMON $XVFB; do kill "$p" 2>/dev/null; done; rm -rf "$WORK"' EXIT

# Everything nobody needs, readable by nobody: the program (it links only system libraries),
# and a home of its own.
chmod 755 "$WORK"
mkdir "$WORK/bin"
cp "$PROGRAM" "$WORK/bin/emberlyn"
chmod 755 "$WORK/bin" "$WORK/bin/emberlyn"
SAVER_HOME=$WORK/nobody
mkdir -m 700 "$SAVER_HOME"
# The program's exit code, which the daemon does not report, is kept by a shell that waits for
# it; the daemon's SIGTERM is handed on at once, and when it came is kept too.
cat >"$WORK/bin/emberlyn-run" <<SCRIPT
#!/bin/sh
"$WORK/bin/emberlyn" "\$@" &
child=\$!
echo "\$child" >"$SAVER_HOME/pid"
termed=
trap 'termed=1; date +%s%N >"$SAVER_HOME/term"; kill -TERM \$child' TERM
wait \$child
code=\$?
# Interrupted by the trap: wait again for the real end. The shell may already have reaped the
# child when the signal cut the first wait short; the second wait still reports its status.
if [ -n "\$termed" ] && [ \$code -gt 128 ]; then
  wait \$child
  again=\$?
  [ \$again = 127 ] || code=\$again
fi
echo "\$code \$(date +%s%N)" >"$SAVER_HOME/exit"
SCRIPT
chmod 755 "$WORK/bin/emberlyn-run"
cat >"$SAVER_HOME/.xscreensaver" <<CONF
mode:		one
selected:	0
timeout:	1:00:00
cycle:		0:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
grabDesktopImages:	False
programs:	"Emberlyn" $WORK/bin/emberlyn-run --root \\n
CONF
chown -R "$NOBODY:$NOBODY" "$SAVER_HOME"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -ac +extension GLX 3>"$WORK/display" \
  >"$WORK/xvfb.log" 2>&1 &
XVFB=$!
wait_for '[ -s "$WORK/display" ]'
export DISPLAY=":$(head -n1 "$WORK/display")"

setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups \
  env -i HOME="$SAVER_HOME" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin ALSOFT_DRIVERS=null \
  ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
  xscreensaver --no-splash --verbose --log "$SAVER_HOME/xscreensaver.log" &
DAEMON=$!
log() { cat "$SAVER_HOME/xscreensaver.log" >&2; }
# The daemon and its helpers start slowly on a busy machine: a minute for each step.
slowly() {
  local end=$((SECONDS + 60))
  until eval "$1"; do
    [ $SECONDS -lt $end ] || { log; fail "timed out: $1"; }
    sleep 0.2
  done
}
slowly 'xscreensaver-command -time >/dev/null 2>&1'

xscreensaver-command -activate >/dev/null
slowly '[ -s "$SAVER_HOME/pid" ]'
EMBER=$(cat "$SAVER_HOME/pid")

# The root window's picture, whatever windows the saver stacks on it: the fire burns in the
# bottom of the screen and never in its top fifth (the top 30 % of the field is never drawn).
read -r w h < <(screen_size)
shown() {
  import -window root "$WORK/shot.png" 2>/dev/null || return 1
  bottom=$(convert "$WORK/shot.png" -crop "$((w - 20))x$((h * 15 / 100))+10+$((h * 80 / 100))" \
    +repage -format '%[fx:mean.r]' info:)
  top=$(convert "$WORK/shot.png" -crop "$((w - 20))x$((h / 5))+10+0" +repage -format '%[fx:mean.r]' info:)
  awk -v b="$bottom" -v t="$top" 'BEGIN { exit !(b > 0.25 && t < 0.02) }'
}
slowly shown
echo "screen ${w}x$h: red at the bottom $bottom, at the top $top"

start=$(date +%s%N)
xscreensaver-command -deactivate >/dev/null
slowly '[ -s "$SAVER_HOME/exit" ]'
read -r code end <"$SAVER_HOME/exit"
[ -s "$SAVER_HOME/term" ] || fail "the daemon sent no SIGTERM"
term=$(cat "$SAVER_HOME/term")
elapsed=$(((end - term) / 1000000))
echo "exit code $code, ${elapsed} ms after SIGTERM, $(((end - start) / 1000000)) ms after the deactivation"
[ "$code" = 0 ] || { log; fail "exit code $code"; }
kill -0 "$EMBER" 2>/dev/null && fail "still running"
EMBER=
[ ! -e "$SAVER_HOME/.emberlyn" ] || fail "a settings file was written"
