#!/usr/bin/env bash
# Runs chosen tests over and over, as the test command runs them, and counts
# the failures: a way to measure how steady a test is, not part of the suite.
#
#   scripts/repeat.sh [--busy] [--preset release|sanitize] [--runs N] REGEX
#
# REGEX picks CTest tests by name (as ctest -R); they run three at a time,
# as in the test command. --busy keeps the other core spinning for the whole
# run, as a loaded machine would. The build must exist (scripts/test.sh or
# cmake --build --preset PRESET). Each failing run's output is kept under
# build/PRESET/repeat/.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=release runs=20 busy=
while [ $# -gt 1 ]; do
  case $1 in
    --busy) busy=1; shift ;;
    --preset) preset=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 1 ] || ! [[ $runs =~ ^[1-9][0-9]*$ ]] || [[ $preset != release && $preset != sanitize ]]; then
  echo "usage: $0 [--busy] [--preset release|sanitize] [--runs N] REGEX" >&2
  exit 2
fi
regex=$1
source scripts/test-env.sh
logs=build/$preset/repeat
mkdir -p "$logs"

spinner=
if [ -n "$busy" ]; then
  taskset -c 1 sh -c 'while :; do :; done' &
  spinner=$!
  trap 'kill "$spinner" 2>/dev/null; rm -rf "$test_home"' EXIT
fi

failed=0
for run in $(seq "$runs"); do
  log=$logs/run-$run.log
  if scripts/xsession.sh ctest --preset "$preset" -j3 -R "$regex" --output-on-failure >"$log" 2>&1; then
    rm -f "$log"
    echo "run $run: passed"
  else
    failed=$((failed + 1))
    echo "run $run: FAILED ($(grep -E '^\s+[0-9]+ - ' "$log" | tr -s ' ' | paste -sd, -); see $log)"
  fi
done
echo "repeat: $((runs - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
