#!/usr/bin/env bash
# Whole-process CPU per presented frame of Emberlyn natively on Wayland beside the same program
# through XWayland, in one headless sway session (pixman, 1280x720 at 60 Hz), in the 800x633
# window and full screen, on both ways of drawing; then natively full screen on a 1920x1080
# output at scale 1, 1.5 and 2 (Qt 6.4 draws a fractional scale at the next whole one and the
# compositor shrinks it).
#
# Native frames are the buffers the program attaches to its view's surface, counted in its
# WAYLAND_DEBUG log in a first run; its CPU is taken from a second run without the log, which
# presents as many frames a second when both keep the output's pace (the fps column is the
# first run's). XWayland frames are counted by the swapcount shim (glXSwapBuffers and
# xcb_shm_put_image). CPU time is the process's own (all threads), from /proc, over the same
# time after two seconds of start-up; the Xwayland server's own CPU is shown beside: it does
# the copying that a native client does itself.
# The machine's other work makes the figures noisy: run it more than once.
# Usage: bench/wayland_cost.sh [seconds] [build dir]   (needs the xwayland package)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
command -v Xwayland >/dev/null || { echo "Xwayland is missing: apt-get install xwayland" >&2; exit 1; }
cmake --build "$build" --target emberlyn swapcount >/dev/null
SWAY_XWAYLAND=force
source tests/wayland/session.sh "$build/emberlyn"
SWAPCOUNT=$(reachable "$build/bench/libswapcount.so")
session_start
sway_ipc exec "echo \$DISPLAY >$USER_HOME/display" >/dev/null
wait_for '[ -s "$USER_HOME/display" ]'
X_DISPLAY=$(cat "$USER_HOME/display")
ticks=$(getconf CLK_TCK)
cpu_of() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$1/stat" 2>/dev/null || echo 0; }
xwayland_pid() { pgrep -u "$(stat -c %u "$RUN")" -f "^Xwayland $X_DISPLAY " | head -n1; }

# run native|native-counted|xwayland ARGS...: "CPU FRAMES XWAYLAND-CPU" over the seconds.
run() {
  local way=$1
  shift
  rm -f "$USER_HOME/swaps" "$USER_HOME/.emberlyn"
  if [ "$way" = native ]; then
    as_user_exec env ALSOFT_DRIVERS=null XDG_SESSION_TYPE=wayland \
      "$PROGRAM" "$@" >"$WORK/out.log" 2>&1 &
  elif [ "$way" = native-counted ]; then
    as_user_exec env ALSOFT_DRIVERS=null WAYLAND_DEBUG=client XDG_SESSION_TYPE=wayland \
      "$PROGRAM" "$@" >"$WORK/out.log" 2>&1 &
  else
    as_user_exec env ALSOFT_DRIVERS=null QT_QPA_PLATFORM=xcb DISPLAY="$X_DISPLAY" \
      SWAPCOUNT_FILE="$USER_HOME/swaps" LD_PRELOAD="$SWAPCOUNT" \
      "$PROGRAM" "$@" >"$WORK/out.log" 2>&1 &
  fi
  PID=$!
  PROGRAM_PID=$PID
  wait_for '[ "$(view .visible)" = true ]'
  count() {
    case $way in
    native) echo 0 ;;
    native-counted) frames ;;
    *) od -An -t d8 "$USER_HOME/swaps" 2>/dev/null | tr -d ' ' || echo 0 ;;
    esac
  }
  local xw c0 f0 x0 c1 f1 x1
  xw=$(xwayland_pid || true)
  sleep 2
  c0=$(cpu_of "$PID") f0=$(count) x0=$([ -n "$xw" ] && cpu_of "$xw" || echo 0)
  sleep "$seconds"
  c1=$(cpu_of "$PID") f1=$(count) x1=$([ -n "$xw" ] && cpu_of "$xw" || echo 0)
  kill -TERM "$PID"
  wait "$PID" 2>/dev/null || true
  PID=
  echo "$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }') $((${f1:-0} - ${f0:-0}))" \
    "$(awk -v a="$x0" -v b="$x1" 'BEGIN { print b - a }')"
}

# measure LABEL native|xwayland ARGS...
measure() {
  local label=$1 way=$2 c f x
  shift 2
  if [ "$way" = native ]; then
    read -r _ f _ < <(run native-counted "$@")
    read -r c _ _ < <(run native "$@")
    x=-
  else
    read -r c f x < <(run xwayland "$@")
  fi
  awk -v n="$label" -v s="$seconds" -v c="$c" -v f="$f" -v x="$x" \
    'BEGIN { printf "%-42s %5.1f fps %5.1f %% of a core %6.2f ms/frame   Xwayland %s\n",
             n, f / s, 100 * c / s, f ? 1000 * c / f : 0, x == "-" ? "-" : sprintf("%.1f %% of a core", 100 * x / s) }'
}

echo "sway headless (pixman) $(output_field '.current_mode | "\(.width)x\(.height) at \(.refresh / 1000) Hz"'); load: $(cut -d' ' -f1-3 /proc/loadavg)"
for renderer in gl software; do
  for place in window full; do
    args=(--renderer "$renderer")
    [ $place = full ] && args+=(--full-screen)
    measure "native, $place, $renderer" native "${args[@]}"
    measure "xwayland, $place, $renderer" xwayland "${args[@]}"
  done
done
for scale in 1 1.5 2; do
  sway output "$OUTPUT" mode 1920x1080 scale "$scale"
  wait_for "[ \"\$(output_field .scale)\" = $scale ]"
  for renderer in gl software; do
    measure "native, full 1920x1080 scale $scale, $renderer" native --renderer "$renderer" --full-screen
  done
done
