#!/usr/bin/env bash
# The settings file is the user's: what the program does not write comes back byte for byte
# after a run, Latin-1 and all, and the lines it writes end as the file's own do (CRLF here).
source "$(dirname "$0")/lib.sh"
file=$HOME/.emberlyn
foreign=$'; caf\xe9 cr\xe8me\r\n[Other]\r\nName=Jos\xe9\r\n\r\n'
printf '%s[TApplication.FormSettings]\r\nMenuYellow_Checked=1\r\nMenuRed_Checked=0\r\nNote=\xe9t\xe9\r\n' \
  "$foreign" >"$file"
start
keys ctrl+q
finish 0

size=$(printf '%s' "$foreign" | wc -c)
cmp -n "$size" <(printf '%s' "$foreign") "$file" || fail "the lines before our section changed"
grep -qaxF $'Note=\xe9t\xe9\r' "$file" || fail "a foreign key in our section changed"
grep -qaxF $'MenuYellow_Checked=1\r' "$file" || fail "yellow was not kept"
grep -qaxF $'MenuMute_Checked=0\r' "$file" || fail "the mute state was not written with CRLF"
bare=$(grep -ac $'[^\r]$' "$file" || true)
[ "$bare" = 0 ] || fail "$bare lines end without a carriage return: $(od -c "$file")"
[ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the file does not end in CRLF"
