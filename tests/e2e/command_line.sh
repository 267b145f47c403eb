#!/usr/bin/env bash
# The command line as a user meets it: --help and --version answer without any display, in lines
# that fit a terminal; each refused input gives one line naming it as typed and a hint, exit code
# 2, no window, no settings written; every value of a repeated option counts. An option that
# would be left undone with the others given is refused so too.
source "$(dirname "$0")/lib.sh"
SETTINGS=$HOME/.emberlyn
printf '[TApplication.FormSettings]\nMenuYellow_Checked=1\n' >"$SETTINGS"
cp "$SETTINGS" "$WORK/settings.before"

# --help and --version with no display at all.
for display in unset empty; do
  run() {
    if [ $display = unset ]; then env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAM" "$@"
    else DISPLAY= WAYLAND_DISPLAY= "$PROGRAM" "$@"; fi
  }
  for help in --help -h; do
    code=0
    run "$help" >"$WORK/out" 2>"$WORK/err" || code=$?
    [ "$code" = 0 ] || fail "$help exit code $code"
    [ ! -s "$WORK/err" ] || fail "$help wrote to stderr: $(cat "$WORK/err")"
    for option in '-h, --help' --version --full-screen '--timer MINUTES' '--timer-action ACTION' \
      '--max-fps N' '--renderer NAME' --root '--window-id ID' --sound --background \
      '--output NAME'; do
      [ "$(grep -c -- "^  $option  " "$WORK/out")" = 1 ] || fail "$help lists '$option' not once"
    done
    grep -qE '^Report bugs to: https?://[^ ]+$' "$WORK/out" || fail "$help: no address for bugs"
    grep -qE '^Emberlyn home page: https?://[^ ]+$' "$WORK/out" || fail "$help: no home page"
    long=$(awk 'length > 79' "$WORK/out")
    [ -z "$long" ] || fail "$help: lines over 79 columns: $long"
  done
  code=0
  run --version >"$WORK/out" 2>"$WORK/err" || code=$?
  [ "$code" = 0 ] || fail "--version exit code $code"
  [ "$(head -n1 "$WORK/out")" = "Emberlyn 1.0" ] || fail "--version: $(cat "$WORK/out")"
  grep -qE '^Copyright \(C\) 2026(-[0-9]{4})? the Emberlyn developers$' "$WORK/out" ||
    fail "--version: no copyright: $(cat "$WORK/out")"
  grep -q 'MIT licence' "$WORK/out" || fail "--version: no licence: $(cat "$WORK/out")"
  long=$(awk 'length > 79' "$WORK/out")
  [ -z "$long" ] || fail "--version: lines over 79 columns: $long"
  [ ! -s "$WORK/err" ] || fail "--version wrote to stderr"
done

# Repeated options whose every value is right get past the command line: with no display to
# reach, the program says so, with exit code 1.
for args in '--timer 5 --timer 7' '--max-fps 30 --max-fps 60' '--renderer gl --renderer auto' \
  '-timer 5 --timer=7'; do
  code=0
  # shellcheck disable=SC2086 # the arguments are split on purpose
  out=$(DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$PROGRAM" $args 2>&1) || code=$?
  [ "$code" = 1 ] && grep -q display <<<"$out" || fail "'$args' refused ($code): $out"
done

# Any window the program made would be created on the root window, and xev reports it. Property
# changes on the root window mark where the refused commands start and end.
stdbuf -oL xev -root -event substructure -event property >"$WORK/xev" 2>&1 &
XEV=$!
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; kill "$XEV" 2>/dev/null; rm -rf "$WORK"' EXIT
count() { grep -c -- "$1" "$WORK/xev" || true; }
marks() { count '(_EMBERLYN_TEST_MARK)'; }
set_mark() { xprop -root -f _EMBERLYN_TEST_MARK 8s -set _EMBERLYN_TEST_MARK "$1"; }
# Marked until the watcher is seen listening.
for _ in $(seq 100); do
  set_mark listening
  [ "$(marks)" -gt 0 ] && break
  sleep 0.1
done
[ "$(marks)" -gt 0 ] || fail "xev does not report"
# Proof that it sees a window a client makes: the client's, then the window manager's frame
# around it, which is all gone before the first mark.
xlogo -geometry 50x50 2>/dev/null &
LOGO=$!
wait_for '[ "$(count CreateNotify)" -ge 2 ]'
kill "$LOGO"
wait "$LOGO" 2>/dev/null || true
wait_for '[ "$(count DestroyNotify)" -ge 1 ]'
mark() {
  local before
  before=$(marks)
  set_mark "$1"
  wait_for '[ "$(marks)" -gt '"$before"' ]'
}
mark start
MARKS=$(marks)

# Arguments (one per line of the here-document, split at blanks) and the text the error names.
while IFS='|' read -r args named; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086 # the arguments are split on purpose
  set -- $args
  code=0
  "$PROGRAM" "$@" >"$WORK/out" 2>"$WORK/err" || code=$?
  [ "$code" = 2 ] || fail "'$args': exit code $code"
  [ ! -s "$WORK/out" ] || fail "'$args': wrote to stdout"
  [ "$(wc -l <"$WORK/err")" = 2 ] || fail "'$args': not two lines: $(cat "$WORK/err")"
  head -n1 "$WORK/err" | grep -qF -- "$named" || fail "'$args' does not name '$named': $(cat "$WORK/err")"
  tail -n1 "$WORK/err" | grep -qF -- "--help" || fail "'$args': no hint to --help"
  echo "refused '$args': $(head -n1 "$WORK/err")"
done <<'TABLE'
--no-such-option|'--no-such-option'
--timer|timer
--timer 0|0
--timer -5|-5
--timer 1440.5|1440.5
--timer 100000|100000
--timer ten|ten
--timer nan|nan
--timer-action|timer-action
--timer-action hibernate|hibernate
--timer-action Quit|Quit
--timer-action suspend --timer-action off|off
--max-fps|max-fps
--max-fps 0|0
--max-fps 1001|1001
--max-fps 2.5|2.5
--max-fps -1|-1
--max-fps many|many
--window-id|window-id
-window-id|window-id
--window-id 0|0
--window-id -12|-12
--window-id 0x|0x
--window-id 0xZZ|0xZZ
--window-id 12abc|12abc
--window-id 0x100000000|0x100000000
-window-id junk|junk
--renderer vulkan|vulkan
--root stray|stray
---root|'---root'
---window-id 5|'---window-id'
--Root|'--Root'
-x|'-x'
--timer junk --timer 5|junk
--timer 5 --timer junk|junk
--max-fps 0 --max-fps 30|'0'
--window-id junk --window-id 0x10|junk
--renderer vulkan --renderer gl|vulkan
--timer=0 --timer 5|'0'
--output HDMI-A-1|--output
--output|output
--background --output|output
--background --root|--background
--background --window-id 0x10|--background
--root --full-screen|--full-screen
--window-id 0x10 --full-screen|--full-screen
--background --full-screen|--full-screen
--sound|--sound
--full-screen --sound|--sound
-root --timer 5 --timer-action suspend|--timer-action suspend
--window-id 0x10 --timer-action=suspend|--timer-action suspend
TABLE

# A refused input made no window: none was created between the two marks.
mark end
made=$(awk -v m="$MARKS" '/\(_EMBERLYN_TEST_MARK\)/ { n++ } n == m && /CreateNotify/ { print }' "$WORK/xev")
[ -z "$made" ] || fail "a window was created: $made"
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the settings file changed"
[ "$(ls -A "$HOME")" = .emberlyn ] || fail "files appeared in HOME: $(ls -A "$HOME")"
