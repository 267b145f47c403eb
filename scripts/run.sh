#!/usr/bin/env bash
# Installs what is missing, builds the Release preset and starts Emberlyn.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake --preset release -DEMBERLYN_TESTS=OFF -DEMBERLYN_BENCH=OFF >/dev/null
cmake --build --preset release --target emberlyn
exec build/release/emberlyn
