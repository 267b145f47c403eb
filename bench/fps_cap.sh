#!/usr/bin/env bash
# CPU of Emberlyn capped by --max-fps at 60, 30 and 15 frames a second, in
# its 800x633 window and full screen on a 1280x1024 screen: process CPU time
# (user + system from /proc) over the same span after start-up, frames
# counted from outside by the glXSwapBuffers shim. The machine's load is
# printed alongside, as it weighs on every figure.
# Usage: bench/fps_cap.sh [seconds] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
cmake --build "$build" --target emberlyn swapcount >/dev/null

measure() { # label arguments...
  local label=$1; shift
  local tmp; tmp=$(mktemp -d)
  HOME=$tmp ALSOFT_DRIVERS=null SWAPCOUNT_FILE=$tmp/swaps \
    LD_PRELOAD=$build/bench/libswapcount.so "$build/emberlyn" "$@" >/dev/null 2>&1 &
  local pid=$! ticks; ticks=$(getconf CLK_TCK)
  sample() {
    echo "$(awk -v t="$ticks" '{print ($14 + $15) / t}' /proc/$pid/stat)" \
         "$(od -An -t d8 "$tmp/swaps" 2>/dev/null | tr -d ' ' || echo 0)"
  }
  xdotool search --sync --onlyvisible --name '^Emberlyn$' >/dev/null
  sleep 2
  read -r c0 f0 < <(sample)
  sleep "$seconds"
  read -r c1 f1 < <(sample)
  kill -TERM $pid; wait $pid 2>/dev/null || true
  rm -rf "$tmp"
  awk -v n="$label" -v s="$seconds" -v c="$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }')" \
    -v f=$((${f1:-0} - ${f0:-0})) \
    'BEGIN { printf "%-24s %6.1f fps %6.1f %% of a core %6.2f ms/frame\n",
             n, f / s, 100 * c / s, f ? 1000 * c / f : 0 }'
}
export -f measure
export build seconds
scripts/xsession.sh bash -c '
  echo "cores: $(nproc), load before: $(cut -d" " -f1-3 /proc/loadavg)"
  for fps in 60 30 15; do
    measure "window 800x633 at $fps" --max-fps $fps
    measure "full 1280x1024 at $fps" --max-fps $fps --full-screen
  done
  echo "load after: $(cut -d" " -f1-3 /proc/loadavg)"
'
