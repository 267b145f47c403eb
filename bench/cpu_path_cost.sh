#!/usr/bin/env bash
# CPU per presented frame of Emberlyn drawn by the CPU (--renderer software)
# beside OpenGL (--renderer gl) and beside the floor of any OpenGL view, a
# bare GLX program drawing the same quad, all at the screen's rate: in the
# 800x633 window and full screen at the X server's size. Frames are counted
# from outside by a shim that sees each glXSwapBuffers and each shared-memory
# image put; CPU time is the process's own, from /proc, over the same time
# after two seconds of start-up.
# Usage: bench/cpu_path_cost.sh [seconds] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
cmake --build "$build" --target emberlyn glxfloor swapcount >/dev/null

measure() { # label command...
  local label=$1; shift
  local tmp; tmp=$(mktemp -d)
  HOME=$tmp ALSOFT_DRIVERS=null SWAPCOUNT_FILE=$tmp/swaps \
    LD_PRELOAD=$build/bench/libswapcount.so "$@" >/dev/null 2>&1 &
  local pid=$! ticks; ticks=$(getconf CLK_TCK)
  sample() {
    echo "$(awk -v t="$ticks" '{print ($14 + $15) / t}' /proc/$pid/stat)" \
         "$(od -An -t d8 "$tmp/swaps" 2>/dev/null | tr -d ' ' || echo 0)"
  }
  sleep 2
  read -r c0 f0 < <(sample)
  sleep "$seconds"
  read -r c1 f1 < <(sample)
  kill -TERM $pid; wait $pid 2>/dev/null || true
  rm -rf "$tmp"
  awk -v n="$label" -v s="$seconds" -v c="$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }')" -v f=$((${f1:-0} - ${f0:-0})) \
    'BEGIN { printf "%-28s %6d frames %6.1f fps %6.2f cpu s %6.1f %% of a core %6.2f ms/frame\n",
             n, f, f / s, c, 100 * c / s, f ? 1000 * c / f : 0 }'
}
export -f measure
export build seconds
scripts/xsession.sh bash -c '
  rate=$(xrandr 2>/dev/null | awk "/\*/ {sub(/[*+]/, \"\", \$2); print int(\$2 + 0.5); exit}")
  [ -n "$rate" ] && [ "$rate" -gt 0 ] || rate=60
  read -r w h < <(xdpyinfo | awk "/dimensions:/ {print \$2}" | tr x " ")
  echo "screen ${w}x${h} at $rate Hz; load: $(cut -d" " -f1-3 /proc/loadavg)"
  measure "glxfloor 800x633" "$build/bench/glxfloor" "$rate" 800 633
  measure "emberlyn window, opengl" "$build/emberlyn" --renderer gl
  measure "emberlyn window, cpu" "$build/emberlyn" --renderer software
  measure "glxfloor ${w}x${h}" "$build/bench/glxfloor" "$rate" "$w" "$h"
  measure "emberlyn full screen, opengl" "$build/emberlyn" --renderer gl --full-screen
  measure "emberlyn full screen, cpu" "$build/emberlyn" --renderer software --full-screen
'
