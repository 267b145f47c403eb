#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless:
# once in the Release build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the fuzzers, half a minute each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

source scripts/test-env.sh

# The README's two commands share the release build directory; they must
# work in either order. The run command builds and starts the program, here
# only to print its version.
run_command() {
  local out
  out=$(scripts/run.sh --version)
  printf '%s\n' "$out"
  # The version's first line, above its copyright and licence lines.
  [ "$(grep -B1 -m1 '^Copyright ' <<<"$out" | head -n1)" = "Emberlyn 1.0" ] ||
    { echo "FAIL: scripts/run.sh did not start the program" >&2; exit 1; }
}
echo "== run command first"
run_command

# Tests on, whatever an older run command left in the cache.
echo "== release"
scripts/configure.sh release -DEMBERLYN_TESTS=ON
cmake --build --preset release

# Most tests wait on the clock more than they work: the sanitizer build
# takes the time they leave the cores, at the lowest priority so that the
# tests still have the cores whenever they want them.
sanitize_log=$(mktemp)
# A session of its own, so that a failed test ends the whole build with it.
setsid bash -c 'scripts/configure.sh sanitize -DEMBERLYN_TESTS=ON &&
  exec nice -n 19 cmake --build --preset sanitize' >"$sanitize_log" 2>&1 &
sanitize_build=$!
# Each GUI test starts its own X server: with three in flight a core still
# stood idle two fifths of the time, so four run side by side.
if ! ctest --preset release -j4; then
  kill -- -"$sanitize_build" 2>/dev/null || true
  wait "$sanitize_build" 2>/dev/null || true
  exit 1
fi
echo "== sanitize"
if ! wait "$sanitize_build"; then
  cat "$sanitize_log"
  exit 1
fi
tail -n 1 "$sanitize_log"
rm -f "$sanitize_log"
ctest --preset sanitize -j4

echo "== run command after the tests"
run_command

echo "== fuzz"
scripts/fuzz.sh 30
