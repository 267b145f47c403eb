#!/usr/bin/env bash
# The window burns red at the bottom, dark at the top, and Ctrl+Q quits.
source "$(dirname "$0")/lib.sh"
start "$PROGRAM" 2
read -r _ _ w h < <(geometry)
[ "$w" = 800 ] || fail "width $w"
[ "$h" -gt 633 ] && [ "$h" -lt 700 ] || fail "height $h"
# The flame rises with the frames drawn, however long a busy machine takes to draw them: waited
# for, not looked at once after a fixed time. Both parts come from one picture.
burning() {
  import -window "$WINDOW" "$WORK/shot.png"
  bottom=$(convert "$WORK/shot.png" -crop "700x60+50+$((h - 80))" +repage -format '%[fx:mean.r]' info:)
  top=$(convert "$WORK/shot.png" -crop 700x60+50+40 +repage -format '%[fx:mean.r]' info:)
  awk -v b="$bottom" -v t="$top" 'BEGIN { exit !(b > 0.3 && t < 0.02) }'
}
wait_for burning
echo "red: bottom $bottom, top $top"
keys ctrl+q
finish 0
[ -s "$HOME/.emberlyn" ] || fail "no settings written"
