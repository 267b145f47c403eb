#!/usr/bin/env bash
# cmake --install puts the program, its desktop entry, icons, AppStream metadata, screensaver
# descriptions, manual page, copyright and change log, and nothing else, where a desktop finds
# them, and the validators accept them.
# Arguments: the program and the build directory.
source "$(dirname "$0")/lib.sh"
BUILD=$2
ID=org.example.Emberlyn
ROOT=$WORK/root
SHARE=$ROOT/usr/share

DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "cmake --install"; }

expected="usr/bin/emberlyn
usr/share/applications/$ID.desktop
usr/share/applications/screensavers/emberlyn.desktop
usr/share/doc/emberlyn/changelog.gz
usr/share/doc/emberlyn/copyright
usr/share/icons/hicolor/128x128/apps/$ID.png
usr/share/icons/hicolor/256x256/apps/$ID.png
usr/share/icons/hicolor/48x48/apps/$ID.png
usr/share/icons/hicolor/scalable/apps/$ID.svg
usr/share/man/man1/emberlyn.1.gz
usr/share/metainfo/$ID.metainfo.xml
usr/share/xscreensaver/config/emberlyn.xml"
installed=$(cd "$ROOT" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$installed"))"
[ -x "$ROOT/usr/bin/emberlyn" ] || fail "the program is not executable"

desktop=$SHARE/applications/$ID.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
echo "desktop-file-validate: clean"
# The validators pass each file on its own; these are the names that tie them together.
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Icon)" = "$ID" ] || fail "Icon=$(entry Icon)"
[ "$(entry Exec)" = emberlyn ] || fail "Exec=$(entry Exec)"

metainfo=$SHARE/metainfo/$ID.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree check also finds the desktop entry that the metadata launches.
appstreamcli validate-tree --no-net "$ROOT" || fail "appstreamcli validate-tree"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $ID.desktop"
grep -q "<release version=\"1.0\"" "$metainfo" || fail "no release 1.0"

# Each bitmap has its directory's size, and shows a red fire rather than an empty square.
red_fire() {
  convert "$1" -background black -flatten -format '%[fx:mean.r] %[fx:mean.b] %[fx:maxima.r]\n' info:
}
for size in 48 128 256; do
  png=$SHARE/icons/hicolor/${size}x$size/apps/$ID.png
  got=$(identify -format '%m %wx%h' "$png")
  [ "$got" = "PNG ${size}x$size" ] || fail "$png is $got"
  read -r r b top < <(red_fire "$png")
  echo "${size}px: mean red $r, mean blue $b, brightest red $top"
  awk -v r="$r" -v b="$b" -v t="$top" 'BEGIN { exit !(r > 0.05 && r > 3 * b && t > 0.9) }' ||
    fail "${size}px icon shows no red fire"
done

# The scalable icon is an SVG whose picture is a PNG of the same fire.
svg=$SHARE/icons/hicolor/scalable/apps/$ID.svg
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "$svg is no SVG"
grep -q 'viewBox="0 0 256 256"' "$svg" || fail "$svg has no square view box"
sed -n 's/.*href="data:image\/png;base64,\([^"]*\)".*/\1/p' "$svg" | base64 -d >"$WORK/embedded.png" ||
  fail "$svg embeds no PNG"
got=$(identify -format '%m' "$WORK/embedded.png") || fail "the embedded picture is unreadable"
[ "$got" = PNG ] || fail "the embedded picture is $got"
read -r r b top < <(red_fire "$WORK/embedded.png")
awk -v r="$r" -v b="$b" -v t="$top" 'BEGIN { exit !(r > 0.05 && r > 3 * b && t > 0.9) }' ||
  fail "the scalable icon shows no red fire"

# The screensaver entry: a reserved category, shown only where a screensaver looks for it. Like
# every screensaver's entry it has no main category, the one thing the validator hints at.
saver=$SHARE/applications/screensavers/emberlyn.desktop
out=$(desktop-file-validate --no-hints "$saver" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
saver_entry() { sed -n "s/^$1=//p" "$saver"; }
[ "$(saver_entry Exec)" = "emberlyn --root" ] || fail "screensaver Exec=$(saver_entry Exec)"
[ "$(saver_entry Categories)" = "Screensaver;" ] || fail "Categories=$(saver_entry Categories)"
[ "$(saver_entry Icon)" = "$ID" ] || fail "screensaver Icon=$(saver_entry Icon)"

# XScreenSaver's settings description: well formed, and what its settings dialog reads.
config=$SHARE/xscreensaver/config/emberlyn.xml
xmllint --noout "$config" || fail "xmllint $config"
xpath() { xmllint --xpath "$1" "$config" 2>/dev/null; }
[ "$(xpath 'string(/screensaver/@name)')" = emberlyn ] || fail "screensaver name"
[ "$(xpath 'string(/screensaver/@_label)')" = Emberlyn ] || fail "screensaver label"
[ "$(xpath 'string(/screensaver/command/@arg)')" = --root ] || fail "no --root command"
[ -n "$(xpath 'normalize-space(/screensaver/_description)')" ] || fail "no description"
# Each control's argument is one the program takes as the saver gives it, after --root: the real
# program, with no display to reach, gets past the command line to say so (a refused argument
# ends it before, with code 2).
args=$(xpath '//@arg | //@arg-set' | sed -E 's/^ *arg(-set)?="([^"]*)"$/\2/' | sed 's/%/30/')
[ "$(echo "$args" | grep -c .)" -ge 3 ] || fail "too few settings: $args"
while read -r arg; do
  # shellcheck disable=SC2086 # an argument and its value
  code=0
  out=$(DISPLAY= QT_QPA_PLATFORM= "$ROOT/usr/bin/emberlyn" --root $arg 2>&1) || code=$?
  [ "$code" = 1 ] && grep -q display <<<"$out" || fail "the program refuses '$arg' ($code): $out"
done <<<"$args"
