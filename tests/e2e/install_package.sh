#!/usr/bin/env bash
# The Debian package holds the program, its desktop files, manual page, copyright and change
# log and nothing else, installs and removes with dpkg, and the installed program opens its
# window under the class its desktop entry names and quits cleanly. dpkg installs it into a
# throwaway root of its own, so the test runs every time, whatever this machine has installed,
# and never touches the system.
# Arguments: the program and the build directory.
source "$(dirname "$0")/lib.sh"
BUILD=$2
ID=org.example.Emberlyn
ROOT=$WORK/root

cpack -G DEB -B "$WORK/package" --config "$BUILD/CPackConfig.cmake" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack"; }
deb=$(find "$WORK/package" -maxdepth 1 -name '*.deb')
[ "$(basename "$deb")" = emberlyn_1.0_amd64.deb ] || fail "package file: $deb"

expected="./usr/bin/emberlyn
./usr/share/applications/$ID.desktop
./usr/share/applications/screensavers/emberlyn.desktop
./usr/share/doc/emberlyn/changelog.gz
./usr/share/doc/emberlyn/copyright
./usr/share/icons/hicolor/128x128/apps/$ID.png
./usr/share/icons/hicolor/256x256/apps/$ID.png
./usr/share/icons/hicolor/48x48/apps/$ID.png
./usr/share/icons/hicolor/scalable/apps/$ID.svg
./usr/share/man/man1/emberlyn.1.gz
./usr/share/metainfo/$ID.metainfo.xml
./usr/share/xscreensaver/config/emberlyn.xml"
contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | LC_ALL=C sort)
[ "$contents" = "$expected" ] || fail "package contents differ:
$(diff <(echo "$expected") <(echo "$contents"))"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = emberlyn ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0 ] || fail "Version: $(field Version)"
[ "$(field Section)" = x11 ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "Emberlyn developers <dev@emberlyn.example.org>" ] ||
  fail "Maintainer: $(field Maintainer)"
# The libraries come from the binary's own needs; the platform plugins are named by hand.
depends=$(field Depends)
echo "Depends: $depends"
for p in libqt6widgets6 libopenal1 qt6-qpa-plugins qt6-wayland; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done

# The dependencies resolve against this machine's packages.
apt-get install --simulate "$(realpath "$deb")" >"$WORK/simulate.log" 2>&1 ||
  { cat "$WORK/simulate.log" >&2; fail "apt cannot satisfy the package's dependencies"; }

mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates"
touch "$ROOT/var/lib/dpkg/status"
# The throwaway root's own database knows none of the libraries; the system's has them.
rootdpkg() { dpkg --root="$ROOT" --force-not-root --force-depends "$@"; }
rootdpkg -i "$deb" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log" >&2; fail "dpkg -i"; }
[ "$(dpkg-query --admindir="$ROOT/var/lib/dpkg" -W -f='${db:Status-Status}' emberlyn)" = installed ] ||
  fail "not installed"

# man finds the page the package brought.
[ "$(man -M "$ROOT/usr/share/man" -w emberlyn)" = "$ROOT/usr/share/man/man1/emberlyn.1.gz" ] ||
  fail "man does not find emberlyn(1)"
desktop=$ROOT/usr/share/applications/$ID.desktop
wmclass=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$wmclass" ] || fail "$desktop names no StartupWMClass"
start "$ROOT/usr/bin/emberlyn" 1
# WM_CLASS(STRING) = "instance", "class"; a desktop matches StartupWMClass with the class.
class=$(xprop -id "$WINDOW" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
echo "WM_CLASS class: $class, StartupWMClass: $wmclass"
[ "$class" = "$wmclass" ] || fail "window class '$class' is not '$wmclass'"
keys ctrl+q
finish 0

rootdpkg -r emberlyn >"$WORK/remove.log" 2>&1 || { cat "$WORK/remove.log" >&2; fail "dpkg -r"; }
left=$(find "$ROOT" -path "$ROOT/var" -prune -o -type f -print)
[ -z "$left" ] || fail "left after removal: $left"
