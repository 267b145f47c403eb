# Sourced by a test: a session bus of its own with the accessibility bus on it, as a desktop
# with a screen reader running has them, and Qt told that one is.
ACCESSIBILITY_BUS=$(mktemp -d)
dbus-daemon --session --nofork --nopidfile --address="unix:path=$ACCESSIBILITY_BUS/bus" >/dev/null 2>&1 &
ACCESSIBILITY_PIDS=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$ACCESSIBILITY_BUS/bus"
for _ in $(seq 100); do [ -S "$ACCESSIBILITY_BUS/bus" ] && break; sleep 0.1; done
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
ACCESSIBILITY_PIDS+=" $!"
for _ in $(seq 100); do
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress >/dev/null || { echo "FAIL: no accessibility bus" >&2; exit 1; }
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
accessibility_bus_end() { kill $ACCESSIBILITY_PIDS 2>/dev/null || true; rm -rf "$ACCESSIBILITY_BUS"; }
