#!/usr/bin/env bash
# Whole-system CPU per presented frame of Emberlyn drawn by the CPU beside
# the classic X11 fire, XScreenSaver's xflame, which also pushes full-size
# images to the X server: the program's CPU plus the X server's, from /proc,
# over the same time after two seconds of start-up. Frames are counted at
# each program's image puts by the swap-counting shim. Each screen size
# gets one private Xvfb (with openbox) that both programs run in, one after
# the other: Emberlyn full screen on its automatic path, xflame on the root
# window. Then Emberlyn's 800x633 window beside xflame in a window as big.
# This machine's memory speed wanders by a third from minute to minute, so
# the two programs take turns, ROUNDS times (default 3), and the figures
# are the sums over all turns; each turn's ratio shows the spread.
# Beside each program's figures, its screen share: the pixels its image
# puts carry per frame over the screen's (or window's) pixels, which is
# mostly what the ratio measures.
# Usage: bench/vs_xflame.sh [seconds] [build dir]
# SIZES replaces the full-screen sizes; WINDOW=no leaves the window out.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=$(realpath "${2:-build/release}")
xflame=/usr/libexec/xscreensaver/xflame
[ -x "$xflame" ] || { echo "xflame is missing: apt install xscreensaver-data-extra" >&2; exit 1; }
cmake --build "$build" --target emberlyn swapcount >/dev/null
ticks=$(getconf CLK_TCK)

cpu_of() { awk -v t="$ticks" '{print ($14 + $15) / t}' "/proc/$1/stat"; }

counter() { od -An -t d8 "$1" 2>/dev/null | tr -d ' ' || true; }

# Prints "program_s server_s frames pixels" for one program run over $seconds.
measure() { # command...
  local tmp; tmp=$(mktemp -d)
  HOME=$tmp ALSOFT_DRIVERS=null SWAPCOUNT_FILE=$tmp/swaps SWAPCOUNT_AREA_FILE=$tmp/area \
    LD_PRELOAD=$build/bench/libswapcount.so "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  local p0 s0 f0 a0 p1 s1 f1 a1
  p0=$(cpu_of $pid); s0=$(cpu_of "$server"); f0=$(counter "$tmp/swaps"); a0=$(counter "$tmp/area")
  sleep "$seconds"
  p1=$(cpu_of $pid); s1=$(cpu_of "$server"); f1=$(counter "$tmp/swaps"); a1=$(counter "$tmp/area")
  kill -TERM $pid; wait $pid 2>/dev/null || true
  rm -rf "$tmp"
  awk -v a="$p0" -v b="$p1" -v c="$s0" -v d="$s1" -v f=$((${f1:-0} - ${f0:-0})) \
    -v px=$((${a1:-0} - ${a0:-0})) 'BEGIN { print b - a, d - c, f, px }'
}

line() { # label program_s server_s frames pixels
  awk -v n="$1" -v p="$2" -v s="$3" -v f="$4" -v a="$5" -v t="$seconds" -v area="$area" 'BEGIN {
    printf "  %-24s %5.1f fps  program %5.2f + server %5.2f = %5.2f ms/frame  program %5.1f %% of a core  share %4.1f %%\n",
      n, f / t, f ? 1000 * p / f : 0, f ? 1000 * s / f : 0, f ? 1000 * (p + s) / f : 0, 100 * p / t,
      f && area ? 100 * a / f / area : 0 }'
}

ratio() { # program_s server_s frames (Emberlyn), then the same for xflame
  awk -v p="$1" -v s="$2" -v f="$3" -v q="$4" -v r="$5" -v g="$6" 'BEGIN {
    if (f && g) printf "  ratio Emberlyn / xflame: %.2f\n", ((p + s) / f) / ((q + r) / g)
    else print "  ratio: no frames counted" }'
}

source bench/private_x.sh

rounds=${ROUNDS:-3}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "ROUNDS must be a whole number" >&2; exit 2; }

# Both programs in turn, $rounds times each, in the running X server.
compare() { # emberlyn-args -- xflame-args
  local eargs=() fargs=()
  while [ "$1" != -- ]; do eargs+=("$1"); shift; done
  shift
  fargs=("$@")
  local ep=0 es=0 ef=0 ea=0 xp=0 xs=0 xf=0 xa=0 p s f a q r g b turns=()
  for _ in $(seq "$rounds"); do
    read -r p s f a < <(measure "$build/emberlyn" "${eargs[@]}")
    read -r q r g b < <(measure "$xflame" "${fargs[@]}")
    ea=$((ea + a)) xa=$((xa + b))
    turns+=("$(ratio "$p" "$s" "$f" "$q" "$r" "$g" | awk '{print $NF}')")
    read -r ep es ef < <(awk -v a="$ep" -v b="$p" -v c="$es" -v d="$s" -v e="$ef" -v h="$f" \
      'BEGIN { print a + b, c + d, e + h }')
    read -r xp xs xf < <(awk -v a="$xp" -v b="$q" -v c="$xs" -v d="$r" -v e="$xf" -v h="$g" \
      'BEGIN { print a + b, c + d, e + h }')
  done
  local total=$((seconds * rounds))
  seconds=$total line "Emberlyn" "$ep" "$es" "$ef" "$ea"
  seconds=$total line "xflame" "$xp" "$xs" "$xf" "$xa"
  ratio "$ep" "$es" "$ef" "$xp" "$xs" "$xf"
  echo "  each turn's ratio: ${turns[*]}"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $rounds turns of $seconds s per program"
for size in ${SIZES:-1920x1080 3840x2160}; do
  start_x "$size"
  area=$((${size%x*} * ${size#*x}))
  echo "$size, full screen:"
  compare --full-screen -- -root
  stop_x
done
if [ "${WINDOW:-yes}" = yes ]; then
  start_x 1280x1024
  # The share of the window's pixels, as xflame's window is as big.
  area=$((800 * 633))
  echo "800x633 window on 1280x1024:"
  compare -- -geometry 800x633
  stop_x
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
