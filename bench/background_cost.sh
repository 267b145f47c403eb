#!/usr/bin/env bash
# Whole-process CPU per frame of the fire as the desktop's background (--background) natively on
# Wayland, beside the window's CPU path (--renderer software) full screen on the same output,
# in one headless sway session (pixman, a software renderer) at 1280x1024 and 3840x2160, both
# at 60 Hz; with the compositor's own CPU over the same time, which does the background's
# scaling.
#
# Frames are the buffers attached to the program's busiest surface, counted in its
# WAYLAND_DEBUG log in a first run; its CPU is taken from a second run without the log, which
# presents as many frames a second when both keep the output's pace (the fps column is the
# first run's). CPU time is the process's own (all threads), from /proc, over the same time
# after two seconds of start-up. The machine's other work makes the figures noisy: run it more
# than once.
#
# Given another build of the program (an earlier one, say), its background takes turns with
# this one's in the same session, TURNS times each, and the figures of both are printed. The
# last column sets sway's CPU for each background beside its CPU for the full-screen window.
# MODES (1280x1024 3840x2160 unless set) are the output's sizes to measure at.
# Usage: bench/background_cost.sh [seconds] [build dir] [other emberlyn] [turns]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
other=${3:+$(realpath "$3")}
turns=${4:-1}
cmake --build "$build" --target emberlyn >/dev/null
source tests/wayland/session.sh "$build/emberlyn"
THIS=$PROGRAM
if [ -n "$other" ]; then
  OTHER=$WORK/bin/emberlyn-other
  install -m 755 "$other" "$OTHER"
fi
session_start
ticks=$(getconf CLK_TCK)
cpu_of() { awk -v t="$ticks" '{ print ($14 + $15) / t }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# run counted|quiet ARGS...: "CPU FRAMES SWAY-CPU" over the seconds.
run() {
  local way=$1 debug=
  shift
  rm -f "$USER_HOME/.emberlyn"
  [ "$way" = counted ] && debug=client
  as_user_exec env ALSOFT_DRIVERS=null WAYLAND_DEBUG=$debug XDG_SESSION_TYPE=wayland \
    "$PROGRAM" "$@" >"$WORK/out.log" 2>&1 &
  PID=$!
  PROGRAM_PID=$PID
  if [[ " $* " == *" --background "* ]]; then
    sleep 1
  else
    wait_for '[ "$(view .visible)" = true ]'
  fi
  local c0 f0 s0 c1 f1 s1
  sleep 2
  c0=$(cpu_of "$PID") f0=$(frames) s0=$(cpu_of "$SWAY_PID")
  sleep "$seconds"
  c1=$(cpu_of "$PID") f1=$(frames) s1=$(cpu_of "$SWAY_PID")
  kill -TERM "$PID"
  wait "$PID" 2>/dev/null || true
  PID=
  echo "$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }') $((f1 - f0))" \
    "$(awk -v a="$s0" -v b="$s1" 'BEGIN { print b - a }')"
}

# measure LABEL ARGS...: prints the figures, and leaves sway's share of a core in $SWAY.
measure() {
  local label=$1 c f s
  shift
  read -r _ f _ < <(run counted "$@")
  read -r c _ s < <(run quiet "$@")
  SWAY=$(awk -v t="$seconds" -v s="$s" 'BEGIN { print 100 * s / t }')
  awk -v n="$label" -v t="$seconds" -v c="$c" -v f="$f" -v s="$s" \
    'BEGIN { printf "%-34s %5.1f fps %5.1f %% of a core %6.3f ms/frame   sway %5.1f %% of a core %6.3f ms/frame\n",
             n, f / t, 100 * c / t, f ? 1000 * c / f : 0, 100 * s / t, f ? 1000 * s / f : 0 }'
}

echo "sway headless (pixman); load: $(cut -d' ' -f1-3 /proc/loadavg)"
for mode in ${MODES:-1280x1024 3840x2160}; do
  sway output "$OUTPUT" mode "$mode@60Hz"
  wait_for "[ \"\$(output_field '.current_mode | \"\(.width)x\(.height)\"')\" = $mode ]"
  measure "window, software, full $mode" --renderer software --full-screen
  window=$SWAY
  for turn in $(seq "$turns"); do
    PROGRAM=$THIS
    measure "background $mode" --background
    echo "  sway for the background over sway for the window: $(awk -v b="$SWAY" -v w="$window" 'BEGIN { printf "%.2f", b / w }')"
    if [ -n "$other" ]; then
      PROGRAM=$OTHER
      measure "background $mode, other build" --background
      echo "  sway for the background over sway for the window: $(awk -v b="$SWAY" -v w="$window" 'BEGIN { printf "%.2f", b / w }')"
    fi
  done
done
