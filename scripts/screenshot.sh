#!/usr/bin/env bash
# Lets Emberlyn burn for about three seconds under a private X server (scripts/xsession.sh)
# with its default settings and saves its window as docs/screenshot.png.
# Usage: scripts/screenshot.sh [PROGRAM]   (default: build/release/emberlyn)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath -m "${1:-build/release/emberlyn}")
[ -x "$program" ] || {
  echo "no program at $program; build it first (cmake --build --preset release)" >&2
  exit 1
}
if [ -z "${EMBERLYN_SCREENSHOT_SESSION:-}" ]; then
  exec env EMBERLYN_SCREENSHOT_SESSION=1 scripts/xsession.sh "$0" "$program"
fi

out=docs/screenshot.png
mkdir -p docs
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$home"' EXIT
# A fresh home, so the picture shows the defaults rather than someone's settings.
HOME=$home ALSOFT_DRIVERS=null "$program" >"$home/out.log" 2>&1 &
pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Emberlyn$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { cat "$home/out.log" >&2; echo "no window captioned Emberlyn" >&2; exit 1; }
sleep 3
import -window "$window" "$out"
echo "$out: $(identify -format '%wx%h' "$out")"

xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "Emberlyn did not quit; killed" >&2
else
  wait "$pid" || true
  pid=
fi
