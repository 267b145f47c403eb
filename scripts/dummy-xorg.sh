# Sourced by what needs several real RandR monitors: a private Xorg with the dummy driver,
# whose outputs are placed and unplugged with xrandr as real ones are.
# start_dummy_xorg DIR: starts it with its files in DIR; sets XORG (its pid) and exports
# DISPLAY; returns 1, its logs left in DIR, if it would not start.
start_dummy_xorg() {
  local dir=$1 attempt
  # Virtual: room for two large monitors side by side, or stacked.
  cat >"$dir/xorg.conf" <<'CONF'
Section "Device"
 Identifier "d"
 Driver "dummy"
 VideoRam 512000
EndSection
Section "Monitor"
 Identifier "m"
 HorizSync 5.0-1000.0
 VertRefresh 5.0-200.0
EndSection
Section "Screen"
 Identifier "s"
 Device "d"
 Monitor "m"
 DefaultDepth 24
 SubSection "Display"
  Depth 24
  Virtual 2560 2048
 EndSubSection
EndSection
CONF
  # Another server starting at the same moment may take the number Xorg chose; it then ends,
  # and the next try picks another.
  for attempt in 1 2 3; do
    : >"$dir/display"
    Xorg -displayfd 3 -config "$dir/xorg.conf" -noreset -nolisten tcp -logfile "$dir/xorg.log" \
      3>"$dir/display" >"$dir/xorg.out" 2>&1 &
    XORG=$!
    for _ in $(seq 100); do
      [ -s "$dir/display" ] && break
      kill -0 "$XORG" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$dir/display" ] && DISPLAY=":$(head -n1 "$dir/display")" xrandr >/dev/null 2>&1; then
      export DISPLAY=":$(head -n1 "$dir/display")"
      return 0
    fi
    kill "$XORG" 2>/dev/null || true
    wait "$XORG" 2>/dev/null || true
    XORG=
  done
  return 1
}
