#!/usr/bin/env bash
# Whole-process CPU per presented frame of Emberlyn beside the floor: a bare
# GLX program drawing the same textured, blended 800x633 quad. Both run in
# one private X server and are measured the same way over the same time,
# after a second of start-up; frames are counted from outside by a
# glXSwapBuffers shim, so the program itself logs nothing.
# Usage: bench/frame_cost.sh [seconds] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
cmake --build "$build" --target emberlyn glxfloor swapcount >/dev/null

measure() {
  local tmp; tmp=$(mktemp -d)
  HOME=$tmp ALSOFT_DRIVERS=null SWAPCOUNT_FILE=$tmp/swaps \
    LD_PRELOAD=$build/bench/libswapcount.so "$@" >/dev/null 2>&1 &
  local pid=$! ticks; ticks=$(getconf CLK_TCK)
  sample() { # cpu seconds and frames so far
    echo "$(awk -v t="$ticks" '{print ($14 + $15) / t}' /proc/$pid/stat)" \
         "$(od -An -t d8 "$tmp/swaps" | tr -d ' ')"
  }
  sleep 1
  read -r c0 f0 < <(sample)
  sleep "$seconds"
  read -r c1 f1 < <(sample)
  kill -TERM $pid; wait $pid 2>/dev/null || true
  rm -rf "$tmp"
  awk -v n="$(basename "$1")" -v s="$seconds" -v c="$(echo "$c1 - $c0" | bc)" -v f=$((f1 - f0)) \
    'BEGIN { printf "%-10s %8d frames %8.1f fps %7.2f cpu s %7.2f ms/frame %5.0f %% of a core\n",
             n, f, f / s, c, 1000 * c / f, 100 * c / s }'
}
export -f measure
export build seconds
scripts/xsession.sh bash -c 'measure "$build/bench/glxfloor" 100000; measure "$build/emberlyn"'
