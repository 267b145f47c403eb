#!/usr/bin/env bash
# CPU of Emberlyn's threads, each on its own, while its sound is heard (the active window) and
# while nothing can be heard: minimized, behind another program's window, and muted. The sound
# goes to OpenAL's null output, which mixes as a sound card's would, or with --pulse to a
# PulseAudio server of the bench's own (a silent sink), as on a desktop. All in one private X
# server, each measured over the same time after two seconds of start-up.
# Usage: bench/silence_cost.sh [--pulse] [seconds] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
pulse=
[ "${1:-}" = --pulse ] && { pulse=1; shift; }
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
cmake --build "$build" --target emberlyn >/dev/null

export ALSOFT_DRIVERS=null
if [ -n "$pulse" ]; then
  server=$(mktemp -d)
  mkdir -m 700 "$server/run"
  HOME=$server XDG_RUNTIME_DIR=$server/run \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L module-null-sink -L "module-native-protocol-unix auth-anonymous=1 socket=$server/socket" \
    >/dev/null 2>&1 &
  pulse_pid=$!
  trap 'kill $pulse_pid; rm -rf "$server"' EXIT
  export PULSE_SERVER=unix:$server/socket ALSOFT_DRIVERS=pulse
  until pactl info >/dev/null 2>&1; do sleep 0.1; done
fi

measure() { # label how
  local label=$1 how=$2
  local tmp; tmp=$(mktemp -d)
  printf '[TApplication.FormSettings]\nMenuMute_Checked=%s\n' "$([ "$how" = muted ] && echo 1 || echo 0)" \
    >"$tmp/.emberlyn"
  HOME=$tmp "$build/emberlyn" >/dev/null 2>&1 &
  local pid=$! other= ticks; ticks=$(getconf CLK_TCK)
  local window; window=$(xdotool search --sync --onlyvisible --name '^Emberlyn$' | head -n1)
  xdotool windowactivate --sync "$window"
  case $how in
  minimized) xdotool windowminimize --sync "$window" ;;
  behind) xlogo & other=$!; xdotool search --sync --onlyvisible --class xlogo >/dev/null ;;
  esac
  sleep 2
  # "TID NAME CPU-SECONDS" for every thread.
  sample() {
    for task in /proc/$pid/task/*; do
      awk -v t="$ticks" -v id="${task##*/}" '{ sub(/^[^)]*\) /, ""); print id, ($12 + $13) / t }' \
        "$task/stat" | { read -r id cpu; echo "$id $(tr ' ' _ <"$task/comm") $cpu"; }
    done
  }
  sample >"$tmp/before"
  sleep "$seconds"
  sample >"$tmp/after"
  [ -n "$other" ] && kill "$other"
  kill -TERM $pid; wait $pid 2>/dev/null || true
  echo "$label:"
  join <(sort "$tmp/before") <(sort "$tmp/after") |
    awk -v s="$seconds" '{ pct = 100 * ($5 - $3) / s; sum += pct
                           if (pct >= 0.05) printf "  %-16s %5.2f %% of a core\n", $2, pct }
                         END { printf "  %-16s %5.2f %% of a core\n", "whole process", sum }'
  rm -rf "$tmp"
}
export -f measure
export build seconds
scripts/xsession.sh bash -c '
  measure "heard (the active window)" heard
  measure "minimized" minimized
  measure "behind another window" behind
  measure "muted" muted
'
