#!/usr/bin/env bash
# The root window's fires on two 1280x1024 monitors against one: whole-process CPU per frame
# period (each monitor drawing one frame), frames counted from outside by the swapcount shim.
# Goal: two monitors cost at most 2.2 times one. A private Xorg with the dummy driver, whose
# monitors are real RandR monitors (Xvfb has one); as root, as the tests run.
# Usage: bench/monitors_cost.sh [seconds] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
cmake --build "$build" --target emberlyn swapcount >/dev/null

tmp=$(mktemp -d)
XORG=
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$XORG" ] && kill "$XORG" 2>/dev/null
  wait 2>/dev/null; rm -rf "$tmp"' EXIT
source scripts/dummy-xorg.sh
start_dummy_xorg "$tmp" || { cat "$tmp/xorg.log" >&2; exit 1; }
# 60 Hz, so both layouts draw at the same rate.
xrandr --newmode bench 108 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
xrandr --addmode DUMMY0 bench
xrandr --addmode DUMMY1 bench

frames() { od -An -t d8 "$1" 2>/dev/null | tr -d ' ' || echo 0; }
cpu() { awk -v t="$(getconf CLK_TCK)" '{ print ($14 + $15) / t }' "/proc/$pid/stat"; }

cost() { # label, monitors
  local c0 f0 c1 f1
  HOME=$tmp ALSOFT_DRIVERS=null SWAPCOUNT_FILE=$tmp/swaps LD_PRELOAD=$build/bench/libswapcount.so \
    env -u XSCREENSAVER_WINDOW "$build/emberlyn" --background >/dev/null 2>&1 &
  pid=$!
  sleep 3
  c0=$(cpu); f0=$(frames "$tmp/swaps")
  sleep "$seconds"
  c1=$(cpu); f1=$(frames "$tmp/swaps")
  kill -TERM "$pid"; wait "$pid" || true
  pid=
  awk -v n="$1" -v m="$2" -v s="$seconds" -v c="$c0" -v d="$c1" -v f=$((f1 - f0)) 'BEGIN {
    p = f / m
    printf "%-22s %5.1f fps each %6.1f %% of a core %6.2f ms CPU per frame period\n", n, p / s,
      100 * (d - c) / s, p ? 1000 * (d - c) / p : 0 }' | tee -a "$tmp/results"
}

xrandr --output DUMMY0 --mode bench --pos 0x0 --output DUMMY1 --off
cost "one 1280x1024" 1
xrandr --output DUMMY0 --mode bench --pos 0x0 --output DUMMY1 --mode bench --pos 1280x0
cost "two 1280x1024" 2
awk '{ v[NR] = $(NF - 5) } END { printf "two against one: %.2f times (goal: at most 2.2)\n", v[2] / v[1] }' \
  "$tmp/results"
