#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless:
# once in the Release build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the fuzzers, half a minute each.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# The tests never see the user's own settings or desktop session.
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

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
  cmake --preset "$preset" -DEMBERLYN_TESTS=ON >/dev/null
  cmake --build --preset "$preset"
  scripts/xsession.sh ctest --preset "$preset" -j2
done

echo "== run command after the tests"
run_command

echo "== fuzz"
scripts/fuzz.sh 30
