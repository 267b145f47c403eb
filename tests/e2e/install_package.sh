#!/usr/bin/env bash
# The Debian package holds the program, its desktop files, manual page, copyright and change
# log and nothing else, installs with dpkg, and the installed program opens its window under
# the class its desktop entry names and quits cleanly. The package is removed again however the
# test ends.
# Arguments: the program and the build directory. Needs root; skips (77) otherwise.
source "$(dirname "$0")/lib.sh"
BUILD=$2
ID=org.example.Emberlyn

[ "$(id -u)" = 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
# Test runs of other build trees on this machine install the same package.
exec 9>/run/lock/emberlyn-package-test.lock
flock -w 600 9 || fail "another package test holds the lock"
status=$(dpkg-query -W -f='${db:Status-Status}' emberlyn 2>/dev/null || true)
if [ -n "$status" ] && [ "$status" != not-installed ] && [ "$status" != config-files ]; then
  echo "SKIP: emberlyn is already installed here ($status); not touching it"
  exit 77
fi

INSTALLED=
remove_package() {
  [ -n "$INSTALLED" ] || return 0
  # The window may still be open after a failure; the package goes all the same.
  if [ -n "$PID" ]; then kill -9 "$PID" 2>/dev/null || true; fi
  dpkg_locked -r emberlyn >"$WORK/remove.log" 2>&1 || { cat "$WORK/remove.log" >&2; return 1; }
  INSTALLED=
}
eval "$(trap -p EXIT | sed -e 's/^trap -- /lib_exit=/' -e 's/ EXIT$//')"
trap 'remove_package || true; eval "$lib_exit"' EXIT

# dpkg gives up at once while apt holds its lock; wait for it instead.
dpkg_locked() {
  local out
  for _ in $(seq 120); do
    if out=$(dpkg "$@" 2>&1); then
      echo "$out"
      return 0
    fi
    grep -qE 'frontend lock|is locked|was locked' <<<"$out" || break
    sleep 5
  done
  echo "$out" >&2
  return 1
}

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
# The libraries come from the binary's own needs; the platform plugin is named by hand.
depends=$(field Depends)
echo "Depends: $depends"
for p in libqt6widgets6 libopenal1 qt6-qpa-plugins; do
  grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p"
done

INSTALLED=1
dpkg_locked -i "$deb" >"$WORK/install.log" || { cat "$WORK/install.log" >&2; fail "dpkg -i"; }
[ "$(dpkg-query -W -f='${db:Status-Status}' emberlyn)" = installed ] || fail "not installed"

# man finds the page the package brought.
[ "$(man -w emberlyn)" = /usr/share/man/man1/emberlyn.1.gz ] || fail "man does not find emberlyn(1)"
desktop=/usr/share/applications/$ID.desktop
wmclass=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$wmclass" ] || fail "$desktop names no StartupWMClass"
start /usr/bin/emberlyn 1
# WM_CLASS(STRING) = "instance", "class"; a desktop matches StartupWMClass with the class.
class=$(xprop -id "$WINDOW" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
echo "WM_CLASS class: $class, StartupWMClass: $wmclass"
[ "$class" = "$wmclass" ] || fail "window class '$class' is not '$wmclass'"
keys ctrl+q
finish 0

remove_package || fail "dpkg -r"
[ ! -e /usr/bin/emberlyn ] || fail "/usr/bin/emberlyn is left after removal"
[ ! -e "$desktop" ] || fail "$desktop is left after removal"
