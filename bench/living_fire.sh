#!/usr/bin/env bash
# The living fire's figures over a minute of the real window each: how many heard crackles lie
# within 40 ms of a flare-up the picture shows, how well their left-right balance follows the
# flare-ups' columns, and how a wide fire's crackles and bed compare with a narrow one's. The
# sound is captured from OpenAL's wave output, on the device's own clock.
# Usage: bench/living_fire.sh [seconds] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
seconds=${1:-60}
build=$(realpath "${2:-build/release}")
cmake --build "$build" --target tst_living_fire >/dev/null
source scripts/test-env.sh
cd "$build/tests"
EMBERLYN_FIGURE_SECONDS=$seconds EMBERLYN_TEST_ROOT=$PWD/tst_living_fire.d \
  bash "$repo/tests/own_session.sh" ./tst_living_fire \
  cracklesComeWithTheirSparks aWideFireCracklesMoreAndSoundsFuller 2>&1 |
  grep -E 'QINFO|PASS|FAIL|Loc'
