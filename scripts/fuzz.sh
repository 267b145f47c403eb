#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on a copy of its seeds:
#
#   scripts/fuzz.sh [seconds-per-target]      (default 60)
#
# FUZZ_SEED sets libFuzzer's seed (default 1; 0 for a random one).
# Needs clang-14 and libclang-rt-14-dev; installs nothing. Exits non-zero on
# any finding; the input that found it is kept under the build directory.
# EMBERLYN_FUZZ_BUILD overrides the build directory (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds-per-target]" >&2
  exit 2
fi
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: clang++-14 is missing (apt-get install clang-14 libclang-rt-14-dev)" >&2
  exit 2
fi

build=${EMBERLYN_FUZZ_BUILD:-build/fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DEMBERLYN_FUZZ=ON -DEMBERLYN_SANITIZE=OFF -DEMBERLYN_TESTS=OFF -DEMBERLYN_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_wave fuzz_settings

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
mkdir -p "$findings"
# The settings target builds an offscreen Qt application; keep it off the
# user's runtime directory.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Runs one target and writes what it found to $work/$target.report; its
# exit code says whether it found anything.
fuzz_one() {
  local target=$1
  local fuzzer="$build/tests/fuzz/fuzz_$target"
  local corpus="$work/$target"
  local log="$work/$target.log"
  local report="$work/$target.report"
  cp -r "tests/fuzz/corpus/$target" "$corpus"
  local status=0
  # A fixed seed by default, so that a short run in the test command walks
  # the same inputs every time; FUZZ_SEED=0 lets libFuzzer pick one.
  "$fuzzer" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict="tests/fuzz/$target.dict" -artifact_prefix="$findings/$target-" \
    "$corpus" >"$log" 2>&1 || status=$?
  # "Done N runs" ends a clean run; a finding cuts the run short after its
  # last "#N" status line.
  local runs
  runs=$(grep -oE '^Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' || true)
  [[ -n $runs ]] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
  if [[ $status -ne 0 ]]; then
    {
      echo "fuzz_$target: FINDING (exit $status) after ${runs:-?} runs"
      tail -n 80 "$log"
      echo "fuzz_$target: input kept in $findings"
    } >"$report"
    return 1
  fi
  echo "fuzz_$target: ${runs:-?} runs in ${seconds}s, no finding" >"$report"
}

# Each target is one process on one core: side by side, each still gets
# all its seconds.
targets=(wave settings)
pids=()
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$work/${targets[$i]}.report"
done
exit $failed
