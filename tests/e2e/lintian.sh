#!/usr/bin/env bash
# The Debian package passes lintian with no error and no warning, and its manual page names
# every option of the program's --help and the settings file.
# Arguments: the program and the build directory.
source "$(dirname "$0")/lib.sh"
BUILD=$2
command -v lintian >/dev/null || fail "lintian is missing"

cpack -G DEB -B "$WORK/package" --config "$BUILD/CPackConfig.cmake" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack"; }
deb=$(find "$WORK/package" -maxdepth 1 -name '*.deb')
[ -f "$deb" ] || fail "cpack made no package"

code=0
lintian --fail-on error,warning --display-info "$deb" >"$WORK/lintian.log" 2>&1 || code=$?
cat "$WORK/lintian.log"
[ "$code" = 0 ] || fail "lintian: exit code $code"
! grep -qE '^[EW]: ' "$WORK/lintian.log" || fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$WORK/root"
page=$WORK/root/usr/share/man/man1/emberlyn.1.gz
[ -f "$page" ] || fail "no manual page in the package"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has faults: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -b)
options=$("$PROGRAM" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
[ "$(wc -l <<<"$options")" -ge 5 ] || fail "--help lists too few options: $options"
# Screensavers give their two options with one dash.
for option in $options -root -window-id; do
  grep -qE -- "(^|[ ,])$option([ ,]|$)" <<<"$text" || fail "the manual page lacks $option"
done
for must in '~/.emberlyn' F11 Escape Ctrl+Q XSCREENSAVER_WINDOW 'Sleep Timer' SIGTERM; do
  grep -qF -- "$must" <<<"$text" || fail "the manual page does not mention $must"
done
echo "lintian: clean; manual page: $(wc -w <<<"$options") options"
