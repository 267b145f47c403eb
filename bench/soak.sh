#!/usr/bin/env bash
# Runs Emberlyn for a long time (default 30 minutes) in the project's private
# X server and reports its resident memory over time, which must stay flat.
# Usage: bench/soak.sh [minutes] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
build=$(realpath "${2:-build/release}")
cmake --build "$build" --target emberlyn >/dev/null
export minutes build
scripts/xsession.sh bash -c '
  tmp=$(mktemp -d); trap "rm -rf $tmp" EXIT
  HOME=$tmp ALSOFT_DRIVERS=null "$build/emberlyn" & pid=$!
  sleep 2
  step=$(( minutes * 60 / 30 )); [ "$step" -ge 1 ] || step=1
  echo "minute  rss_kib"
  for i in $(seq 0 30); do
    printf "%6.1f  %7d\n" "$(awk -v i=$i -v s=$step "BEGIN { print i * s / 60 }")" \
      "$(awk "/VmRSS/ {print \$2}" /proc/$pid/status)"
    [ "$i" = 30 ] || sleep "$step"
  done
  kill -TERM $pid; wait $pid
'
