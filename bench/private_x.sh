# Sourced by the benches that race two programs in one X server of a chosen size.
# start_x WxH: a private Xvfb of that size with openbox; sets $server, $wm, $xdir and
# $rate, the screen's refresh rate. stop_x ends both; it is also the EXIT trap.
start_x() {
  xdir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset +extension GLX 3>"$xdir/display" \
    >"$xdir/xvfb.log" 2>&1 &
  server=$!
  for _ in $(seq 100); do [ -s "$xdir/display" ] && break; sleep 0.1; done
  [ -s "$xdir/display" ] || { cat "$xdir/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$xdir/display")"
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  rate=$(xrandr 2>/dev/null | awk '/\*/ {sub(/[*+]/, "", $2); print int($2 + 0.5); exit}' || true)
  [ -n "$rate" ] && [ "$rate" -gt 0 ] || rate=60
}
stop_x() {
  kill "$wm" "$server" 2>/dev/null || true
  wait "$wm" "$server" 2>/dev/null || true
  rm -rf "$xdir"
}
trap 'stop_x 2>/dev/null || true' EXIT
