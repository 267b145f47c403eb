#!/usr/bin/env bash
# The real program's whole life under LeakSanitizer: started, driven through
# its menus, panels, full screen and About box, and ended by Quit and by
# SIGTERM; any leak of ours fails the run with the sanitizer's report.
source "$(dirname "$0")/lib.sh"

asan=$(ldd "$PROGRAM" | awk '/libasan/ {print $3}')
[ -n "$asan" ] || fail "the program is not built with AddressSanitizer"
# Mesa unloads its driver before the leak check, and what the driver still
# holds then shows up with no module to suppress it by; preloaded, it stays
# mapped, and its own allocations carry its name as the suppressions expect.
drivers=()
for lib in /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libGLX_mesa.so.0; do
  [ -e "$lib" ] && drivers+=("$lib")
done
[ "${#drivers[@]}" = 2 ] || fail "Mesa's driver libraries not found"
supp=$(cd "$(dirname "$0")/.." && pwd)/lsan.supp
# Only the program gets them, not the tools that drive it.
cat >"$WORK/leakcheck" <<SH
#!/bin/sh
LD_PRELOAD="$asan ${drivers[*]}" ASAN_OPTIONS=detect_leaks=1 \\
  LSAN_OPTIONS="suppressions=$supp:print_suppressions=0" exec "$PROGRAM" "\$@"
SH
chmod +x "$WORK/leakcheck"

exercise() {
  menu 2 0        # Flame, Width...
  menu 2 4        # Flame, Orange
  menu 3 1        # Sound, Volume...
  menu 3 0        # Sound, Mute
  keys F11
  wait_for '[ "$(geometry)" != "$normal" ]'
  keys Escape
  wait_for '[ "$(geometry)" = "$normal" ]'
  menu 4 2        # Help, About...
  wait_about_focused
  keys Return
  wait_about_closed
}

start "$WORK/leakcheck"
normal=$(geometry)
exercise
keys ctrl+q
finish 0
grep -q "^MenuOrange_Checked=1$" "$HOME/.emberlyn" || fail "settings not saved"

start "$WORK/leakcheck"
normal=$(geometry)
exercise
kill -TERM "$PID"
finish 0
