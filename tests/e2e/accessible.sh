#!/usr/bin/env bash
# The real program as a screen reader meets it on the accessibility bus: every control named,
# with its role, state and value; a menu item chosen and the Volume slider moved through AT-SPI
# alone, and what that did heard in the sound and kept in the settings.
# Usage: accessible.sh PROGRAM ACCESSIBLE_PY, on an accessibility bus (accessibility_bus.sh).
source "$(dirname "$0")/lib.sh"
DRIVER=$2
HEARING=${EMBERLYN_HEARING:?the capture reader fire_hearing}
RATE=44100
unset ALSOFT_DRIVERS
export ALSOFT_CONF=$WORK/alsoft.conf
CAPTURE=$WORK/sound.wav
# Point sampling and no limiter, so that the bed's gain can be fitted against the loop.
printf '[general]\ndrivers=wave\nfrequency=%s\nchannels=stereo\nsample-type=float32\nresampler=point\noutput-limiter=false\n[wave]\nfile=%s\n' \
  "$RATE" "$CAPTURE" >"$ALSOFT_CONF"
printf '[TApplication.FormSettings]\nMenuRed_Checked=0\nMenuYellow_Checked=1\n' >"$HOME/.emberlyn"

start
SET_AT=$("$DRIVER" drive "$PID" "$CAPTURE") || fail "the round through the screen reader"
finish 0

position=$(sed -n 's/^TrackBarSoundVolume_Position=//p' "$HOME/.emberlyn")
[ "$position" = 25 ] || fail "the volume set through AT-SPI was saved as '$position'"

# The bed's gain before the slider moved and after it: a quarter, whatever the crackles.
"$HEARING" "$CAPTURE" --stages >"$WORK/stages" || fail "unreadable capture"
awk -v at="$SET_AT" -v rate="$RATE" '
  NR == 1 { next }
  $4 > 0 && $2 - $1 >= rate / 2 {
    if ($2 <= at) { before_l = $3; before_r = $4 }
    else if ($1 > at && !after_l) { after_l = $3; after_r = $4 }
  }
  function off(x) { return x < 0 ? -x : x }
  END {
    if (!before_l || !after_l) { print "no steady bed on both sides of the change"; exit 1 }
    printf "bed gain %.4f/%.4f at volume 100, %.4f/%.4f after: %.4f of it\n",
      before_l, before_r, after_l, after_r, after_l / before_l
    exit !(off(after_l / before_l - 0.25) < 1e-3 && off(after_r / before_r - 0.25) < 1e-3)
  }' "$WORK/stages" || { cat "$WORK/stages" >&2; fail "the volume heard is not the one set"; }
echo "the screen reader's round: named, chosen, moved, heard and kept"
