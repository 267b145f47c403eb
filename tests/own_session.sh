#!/usr/bin/env bash
# Runs one test as if it were alone on the machine: a home, a runtime
# directory, an X server and a window manager of its own. Tests then run
# side by side without reading each other's settings, taking each other's
# locks or stealing each other's focus.
set -euo pipefail
own=$(mktemp -d)
trap 'rm -rf "$own"' EXIT
export HOME="$own/home" XDG_RUNTIME_DIR="$own/run" XDG_CONFIG_HOME="$own/home/.config"
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$(dirname "$0")/../scripts/xsession.sh" "$@"
