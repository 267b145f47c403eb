#!/usr/bin/env bash
# Emberlyn against its floor: what the same pixels cost written with no
# arithmetic and shown the same way.
# - CPU path (--renderer software, full screen) against shmfloor, which
#   fills the share of the screen Emberlyn put in its turn just before
#   (counted at its image puts) and puts it through MIT-SHM at the
#   screen's rate: at each full-screen size, in one private Xvfb with
#   openbox.
# - OpenGL path (--renderer gl, its 800x633 window) against glxfloor, the
#   same quad drawn by a bare GLX program, in a 1280x1024 Xvfb.
# Both sides take turns, ROUNDS times (default 5), each measured over the
# same time after two seconds of start-up: the program's CPU and the X
# server's, from /proc, per frame counted by the swap-counting shim.
# Emberlyn runs muted (its device paused) with sparks off, from a settings
# file in a HOME of its own, so that both sides do the same work. Each
# turn's line, then per side the median and spread (least–most) of
# program, server and total milliseconds per frame, and the ratio's.
# Usage: bench/vs_floor.sh [seconds] [build dir]
# SIZES replaces the full-screen sizes; GL=no leaves the OpenGL path out.
# BASELINE=path/to/an/earlier/emberlyn takes a third turn each round with
# that build, so that a change is measured against its floor and against
# the build before it in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-8}
build=$(realpath "${2:-build/release}")
rounds=${ROUNDS:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a whole number" >&2; exit 2; }
# SKIP_BUILD=1 measures the binaries as they stand, say a copy of an earlier build.
[ -n "${SKIP_BUILD:-}" ] || cmake --build "$build" --target emberlyn swapcount shmfloor glxfloor >/dev/null
ticks=$(getconf CLK_TCK)

unset WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE
cpu_of() { awk -v t="$ticks" '{print ($14 + $15) / t}' "/proc/$1/stat"; }

# "frames pixels" from the shim's two counters, read in one go so that
# they agree however slowly a busy machine starts processes.
counters() { od -An -t d8 -w16 "$1" "$2" 2>/dev/null | awk 'NF == 2 { print $1, $2 }'; }

# Prints "program_s server_s frames pixels" for one program run over $seconds.
measure() { # command...
  local tmp; tmp=$(mktemp -d)
  printf '[TApplication.FormSettings]\nMenuMute_Checked=1\nMenuSparks_Checked=0\n' >"$tmp/.emberlyn"
  # Both there from the start: a GL program's swaps put no area of their own.
  head -c 8 /dev/zero >"$tmp/swaps"
  head -c 8 /dev/zero >"$tmp/area"
  HOME=$tmp ALSOFT_DRIVERS=null SWAPCOUNT_FILE=$tmp/swaps SWAPCOUNT_AREA_FILE=$tmp/area \
    LD_PRELOAD=$build/bench/libswapcount.so "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  local p0 s0 f0 a0 p1 s1 f1 a1
  read -r f0 a0 < <(counters "$tmp/swaps" "$tmp/area")
  p0=$(cpu_of $pid); s0=$(cpu_of "$server")
  sleep "$seconds"
  read -r f1 a1 < <(counters "$tmp/swaps" "$tmp/area")
  p1=$(cpu_of $pid); s1=$(cpu_of "$server")
  kill -TERM $pid; wait $pid 2>/dev/null || true
  rm -rf "$tmp"
  awk -v a="$p0" -v b="$p1" -v c="$s0" -v d="$s1" -v f=$((${f1:-0} - ${f0:-0})) \
    -v px=$((${a1:-0} - ${a0:-0})) 'BEGIN { print b - a, d - c, f, px }'
}

source bench/private_x.sh

# "median least most" of the numbers on standard input.
stats() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}

# One side's turn as "program_ms server_ms total_ms fps share".
per_frame() { # program_s server_s frames pixels screen_pixels
  awk -v p="$1" -v s="$2" -v f="$3" -v a="$4" -v n="$5" -v t="$seconds" 'BEGIN {
    if (!f) { print 0, 0, 0, 0, 0; exit }
    printf "%.3f %.3f %.3f %.1f %.3f\n", 1000 * p / f, 1000 * s / f, 1000 * (p + s) / f, f / t,
      n ? a / f / n : 0 }'
}

summary() { # label file-of-turns (columns: program server total fps share)
  local label=$1 file=$2 col name
  for col in 1 2 3 4; do
    name=$(echo "program server total fps" | cut -d' ' -f$col)
    read -r m lo hi < <(cut -d' ' -f$col "$file" | stats)
    printf "  %-9s %-8s median %8.3f  spread %8.3f – %8.3f\n" "$label" "$name" "$m" "$lo" "$hi"
  done
}

# Emberlyn and its floor in turn, $rounds times. The floor's arguments
# follow "--"; SHARE in them stands for the share Emberlyn put just before.
compare() { # label screen_pixels emberlyn-args -- floor-args
  local label=$1 pixels=$2; shift 2
  local eargs=() fargs=()
  while [ "$1" != -- ]; do eargs+=("$1"); shift; done
  shift
  fargs=("$@")
  local turns; turns=$(mktemp -d)
  echo "$label ($rounds turns of $seconds s each; load $(cut -d' ' -f1-3 /proc/loadavg))"
  echo "  turn  side      program   server    total ms/frame    fps  share"
  local share=0.91 k p s f a e l b args=() arg
  for k in $(seq "$rounds"); do
    read -r p s f a < <(measure "$build/emberlyn" "${eargs[@]}")
    e=$(per_frame "$p" "$s" "$f" "$a" "$pixels")
    echo "$e" >>"$turns/emberlyn"
    [ "$pixels" -gt 0 ] && share=$(echo "$e" | cut -d' ' -f5)
    args=()
    for arg in "${fargs[@]}"; do [ "$arg" = SHARE ] && args+=("$share") || args+=("$arg"); done
    read -r p s f a < <(measure "${args[@]}")
    l=$(per_frame "$p" "$s" "$f" "$a" "$pixels")
    echo "$l" >>"$turns/floor"
    if [ -n "${BASELINE:-}" ]; then
      read -r p s f a < <(measure "$BASELINE" "${eargs[@]}")
      b=$(per_frame "$p" "$s" "$f" "$a" "$pixels")
      echo "$b" >>"$turns/baseline"
      awk -v k="$k" -v b="$b" -v l="$l" 'BEGIN { split(b, B, " "); split(l, L, " ")
        printf "  %4d  baseline %8.3f %8.3f %8.3f          %5.1f  %5.3f\n", k, B[1], B[2], B[3], B[4], B[5]
        printf "  %4d  b. ratio %8.3f\n", k, L[3] ? B[3] / L[3] : 0 }'
      awk -v b="$b" -v l="$l" 'BEGIN { split(b, B, " "); split(l, L, " ")
        print (L[3] ? B[3] / L[3] : 0) }' >>"$turns/baseline_ratio"
    fi
    awk -v k="$k" -v e="$e" -v l="$l" 'BEGIN {
      split(e, E, " "); split(l, L, " ")
      printf "  %4d  emberlyn %8.3f %8.3f %8.3f          %5.1f  %5.3f\n", k, E[1], E[2], E[3], E[4], E[5]
      printf "  %4d  floor    %8.3f %8.3f %8.3f          %5.1f  %5.3f\n", k, L[1], L[2], L[3], L[4], L[5]
      printf "  %4d  ratio    %8.3f\n", k, L[3] ? E[3] / L[3] : 0 }'
    awk -v e="$e" -v l="$l" 'BEGIN { split(e, E, " "); split(l, L, " ")
      print (L[3] ? E[3] / L[3] : 0) }' >>"$turns/ratio"
  done
  summary emberlyn "$turns/emberlyn"
  summary floor "$turns/floor"
  read -r m lo hi < <(stats <"$turns/ratio")
  printf "  ratio of totals: median %.3f  spread %.3f – %.3f\n" "$m" "$lo" "$hi"
  # The ratio of the sides' medians, less moved by a single turn's luck.
  read -r em _ < <(cut -d' ' -f3 "$turns/emberlyn" | stats)
  read -r fm _ < <(cut -d' ' -f3 "$turns/floor" | stats)
  awk -v a="$em" -v b="$fm" 'BEGIN { if (b > 0) printf "  ratio of medians: %.3f\n", a / b }'
  if [ -s "$turns/baseline" ]; then
    summary baseline "$turns/baseline"
    read -r m lo hi < <(stats <"$turns/baseline_ratio")
    printf "  baseline's ratio of totals: median %.3f  spread %.3f – %.3f\n" "$m" "$lo" "$hi"
  fi
  rm -rf "$turns"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
for size in ${SIZES:-1920x1080 3840x2160}; do
  start_x "$size"
  w=${size%x*} h=${size#*x}
  compare "CPU path, $size full screen at $rate Hz, against shmfloor" $((w * h)) \
    --renderer software --full-screen -- "$build/bench/shmfloor" "$rate" SHARE
  stop_x
done
if [ "${GL:-yes}" = yes ]; then
  start_x 1280x1024
  compare "OpenGL path, 800x633 window at $rate Hz, against glxfloor" 0 \
    --renderer gl -- "$build/bench/glxfloor" "$rate" 800 633
  stop_x
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
