#!/usr/bin/env bash
# Configures a preset's build directory: scripts/configure.sh PRESET [cmake arguments].
# A directory an older checkout configured for another generator cannot be
# configured again as it is; its cache goes, and the next build starts afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
cache=build/$preset/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  rm -rf "$cache" "build/$preset/CMakeFiles"
fi
cmake --preset "$preset" "$@" >/dev/null
