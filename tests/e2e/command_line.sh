#!/usr/bin/env bash
# The command line as a user meets it: --help and --version answer without any display; each
# refused input gives one line naming it and a hint, exit code 2, no window, no settings written.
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
    for option in '-h, --help' --version --full-screen '--timer MINUTES' '--max-fps N' \
      '--renderer NAME' --root '--window-id ID' --sound; do
      [ "$(grep -c -- "^  $option  " "$WORK/out")" = 1 ] || fail "$help lists '$option' not once"
    done
  done
  code=0
  run --version >"$WORK/out" 2>"$WORK/err" || code=$?
  [ "$code" = 0 ] || fail "--version exit code $code"
  [ "$(cat "$WORK/out")" = "Emberlyn 1.0" ] || fail "--version: $(cat "$WORK/out")"
  [ ! -s "$WORK/err" ] || fail "--version wrote to stderr"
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
--no-such-option|no-such-option
-x|x
--timer|timer
--timer 0|0
--timer -5|-5
--timer 1440.5|1440.5
--timer 100000|100000
--timer ten|ten
--timer nan|nan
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
TABLE

# A refused input made no window: none was created between the two marks.
mark end
made=$(awk -v m="$MARKS" '/\(_EMBERLYN_TEST_MARK\)/ { n++ } n == m && /CreateNotify/ { print }' "$WORK/xev")
[ -z "$made" ] || fail "a window was created: $made"
cmp -s "$SETTINGS" "$WORK/settings.before" || fail "the settings file changed"
[ "$(ls -A "$HOME")" = .emberlyn ] || fail "files appeared in HOME: $(ls -A "$HOME")"
