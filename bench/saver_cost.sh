#!/usr/bin/env bash
# Screensaver mode beside the window: whole-process CPU per frame with the fire filling the
# 1280x1024 root window and in the 800x633 window, the time from start to the first frame
# presented, and the time from SIGTERM to the saver's end. Frames are counted from outside by a
# glXSwapBuffers shim. One private X server.
# Usage: bench/saver_cost.sh [seconds] [start-ups] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
starts=${2:-5}
build=$(realpath "${3:-build/release}")
cmake --build "$build" --target emberlyn swapcount >/dev/null

run() { # counter file, arguments...
  local counter=$1; shift
  HOME=$tmp ALSOFT_DRIVERS=null SWAPCOUNT_FILE=$counter LD_PRELOAD=$build/bench/libswapcount.so \
    env -u XSCREENSAVER_WINDOW "$build/emberlyn" "$@" >/dev/null 2>&1 &
  pid=$!
}
frames() { od -An -t d8 "$1" 2>/dev/null | tr -d ' ' || echo 0; }
cpu() { awk -v t="$(getconf CLK_TCK)" '{ print ($14 + $15) / t }' "/proc/$pid/stat"; }

cost() { # label, arguments...
  local label=$1; shift
  run "$tmp/swaps" "$@"
  sleep 2
  local c0 f0 c1 f1
  c0=$(cpu); f0=$(frames "$tmp/swaps")
  sleep "$seconds"
  c1=$(cpu); f1=$(frames "$tmp/swaps")
  kill -TERM "$pid"; wait "$pid" || true
  awk -v n="$label" -v s="$seconds" -v c="$c0" -v d="$c1" -v f=$((f1 - f0)) 'BEGIN {
    printf "%-24s %5.1f fps %6.1f %% of a core %6.2f ms CPU/frame\n", n, f / s, 100 * (d - c) / s,
      f ? 1000 * (d - c) / f : 0 }'
}

startup() { # label, arguments...
  local label=$1; shift
  local all=() start end
  for i in $(seq "$starts"); do
    rm -f "$tmp/first"
    start=$(date +%s%N)
    run "$tmp/first" "$@"
    until [ "$(frames "$tmp/first")" -ge 1 ] 2>/dev/null; do sleep 0.002; done
    end=$(date +%s%N)
    all+=($(((end - start) / 1000000)))
    kill -TERM "$pid"; wait "$pid" || true
  done
  printf '%-24s start to first frame: %s ms\n' "$label" "$(IFS=' '; echo "${all[*]}")"
}

ending() { # label, arguments...
  local label=$1; shift
  local all=() start end code
  for i in $(seq "$starts"); do
    rm -f "$tmp/first"
    run "$tmp/first" "$@"
    until [ "$(frames "$tmp/first")" -ge 1 ] 2>/dev/null; do sleep 0.002; done
    sleep 1
    start=$(date +%s%N)
    kill -TERM "$pid"
    code=0
    wait "$pid" || code=$?
    end=$(date +%s%N)
    all+=("$(((end - start) / 1000000))$([ "$code" = 0 ] || echo "(exit $code)")")
  done
  printf '%-24s SIGTERM to its end: %s ms\n' "$label" "$(IFS=' '; echo "${all[*]}")"
}

export -f run frames cpu cost startup ending
export build seconds starts
tmp=$(mktemp -d)
export tmp
trap 'rm -rf "$tmp"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
scripts/xsession.sh bash -c '
  cost "window 800x633" 
  cost "saver root 1280x1024" --root
  startup "window" 
  startup "saver root" --root
  ending "saver root" --root
  ending "saver root, software" --root --renderer software
'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
