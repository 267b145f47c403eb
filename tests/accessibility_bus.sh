#!/usr/bin/env bash
# Runs a command with a session bus of its own and the accessibility bus on it, as a desktop
# with a screen reader running has them, and Qt told that one is:
# accessibility_bus.sh COMMAND [ARGS...]
set -euo pipefail
bus=$(mktemp -d)
pids=
trap 'kill $pids 2>/dev/null || true; rm -rf "$bus"' EXIT
dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus/bus" >/dev/null 2>&1 &
pids=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus/bus"
for _ in $(seq 100); do [ -S "$bus/bus" ] && break; sleep 0.1; done
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=" $!"
launcher() {
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >/dev/null 2>&1
}
for _ in $(seq 100); do launcher && break; sleep 0.1; done
launcher || { echo "FAIL: no accessibility bus" >&2; exit 1; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
