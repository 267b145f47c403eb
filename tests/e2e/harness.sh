#!/usr/bin/env bash
# The test harness itself fails loudly, with the real cause, when the window
# manager does not start or the program's window cannot take the focus.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$fake/openbox" <<'SH'
#!/bin/sh
echo "openbox: no theme to be found" >&2
exit 1
SH
chmod +x "$fake/openbox"
out=$(PATH="$fake:$PATH" "$root/scripts/xsession.sh" true 2>&1) && fail "went on without a window manager"
grep -q "openbox did not start" <<<"$out" || fail "no word of the window manager: $out"
grep -q "no theme to be found" <<<"$out" || fail "the window manager's own message is hidden: $out"
rm "$fake/openbox"

real=$(command -v xdotool)
cat >"$fake/xdotool" <<SH
#!/bin/sh
[ "\$1" = windowactivate ] && { echo "XGetWindowProperty[_NET_ACTIVE_WINDOW] failed" >&2; exit 1; }
exec "$real" "\$@"
SH
chmod +x "$fake/xdotool"
out=$(PATH="$fake:$PATH" bash -c 'source "$1/tests/e2e/lib.sh" "$2"; start "$PROGRAM" 0; echo started' \
  harness "$root" "$1" 2>&1) && fail "started without the focus: $out"
grep -q "could not activate the window: XGetWindowProperty" <<<"$out" ||
  fail "the activation's own message is hidden: $out"
echo "harness fails loudly"
