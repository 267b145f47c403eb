#!/usr/bin/env bash
# Installs what is missing, builds the Release preset and starts Emberlyn;
# arguments go to the program (scripts/run.sh --full-screen).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
# Only the program is built; the tests' setting in the shared cache is left
# as it is, so the test command can follow in the same build directory.
scripts/configure.sh release
cmake --build --preset release --target emberlyn
exec build/release/emberlyn "$@"
