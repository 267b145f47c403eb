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

for preset in release sanitize; do
  echo "== $preset"
  # Tests on, whatever an older run command left in the cache.
  scripts/configure.sh "$preset" -DEMBERLYN_TESTS=ON
  cmake --build --preset "$preset"
  # Most tests wait on the clock more than they work, and each GUI test
  # starts its own X server: with three in flight a core still stood idle
  # two fifths of the time, so four run side by side.
  ctest --preset "$preset" -j4
done

echo "== run command after the tests"
run_command

echo "== fuzz"
scripts/fuzz.sh 30
