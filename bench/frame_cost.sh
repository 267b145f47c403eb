#!/usr/bin/env bash
# Whole-process CPU of Emberlyn beside the floor: a bare GLX program drawing
# the same textured, blended, depth-tested 800x633 quad, unpaced and paced at
# the screen's rate. Emberlyn is measured in its window and minimized. All
# run in one private X server and are measured alike over the same time,
# after a second of start-up; frames are counted from outside by a
# glXSwapBuffers shim, so the program itself logs nothing.
# Usage: bench/frame_cost.sh [seconds] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
cmake --build "$build" --target emberlyn glxfloor swapcount >/dev/null

measure() { # label minimize command...
  local label=$1 minimize=$2; shift 2
  local tmp; tmp=$(mktemp -d)
  HOME=$tmp ALSOFT_DRIVERS=null SWAPCOUNT_FILE=$tmp/swaps \
    LD_PRELOAD=$build/bench/libswapcount.so "$@" >/dev/null 2>&1 &
  local pid=$! ticks; ticks=$(getconf CLK_TCK)
  sample() {
    echo "$(awk -v t="$ticks" '{print ($14 + $15) / t}' /proc/$pid/stat)" \
         "$(od -An -t d8 "$tmp/swaps" 2>/dev/null | tr -d ' ' || echo 0)"
  }
  sleep 1
  if [ "$minimize" = yes ]; then
    xdotool search --sync --onlyvisible --name '^Emberlyn$' windowminimize --sync
    sleep 1
  fi
  read -r c0 f0 < <(sample)
  sleep "$seconds"
  read -r c1 f1 < <(sample)
  kill -TERM $pid; wait $pid 2>/dev/null || true
  rm -rf "$tmp"
  awk -v n="$label" -v s="$seconds" -v c="$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }')" -v f=$((${f1:-0} - ${f0:-0})) \
    'BEGIN { printf "%-20s %6d frames %6.1f fps %6.2f cpu s %6.1f %% of a core %6.2f ms/frame\n",
             n, f, f / s, c, 100 * c / s, f ? 1000 * c / f : 0 }'
}
export -f measure
export build seconds
scripts/xsession.sh bash -c '
  rate=$(xrandr 2>/dev/null | awk "/\*/ {sub(/[*+]/, \"\", \$2); print int(\$2 + 0.5); exit}")
  [ -n "$rate" ] && [ "$rate" -gt 0 ] || rate=60
  echo "screen refresh: $rate Hz"
  measure "glxfloor unpaced" no "$build/bench/glxfloor"
  measure "glxfloor at $rate fps" no "$build/bench/glxfloor" "$rate"
  measure "emberlyn windowed" no "$build/emberlyn"
  measure "emberlyn minimized" yes "$build/emberlyn"
'
