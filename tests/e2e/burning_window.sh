#!/usr/bin/env bash
# The window burns red at the bottom, dark at the top, and Ctrl+Q quits.
source "$(dirname "$0")/lib.sh"
start "$PROGRAM" 2
read -r _ _ w h < <(geometry)
[ "$w" = 800 ] || fail "width $w"
[ "$h" -gt 633 ] && [ "$h" -lt 700 ] || fail "height $h"
bottom=$(mean "700x60+50+$((h - 80))" red)
top=$(mean "700x60+50+40" red)
echo "red: bottom $bottom, top $top"
awk -v b="$bottom" -v t="$top" 'BEGIN { exit !(b > 0.3 && t < 0.02) }' || fail "no fire"
keys ctrl+q
finish 0
[ -s "$HOME/.emberlyn" ] || fail "no settings written"
