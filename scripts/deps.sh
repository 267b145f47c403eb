#!/usr/bin/env bash
# Installs the Debian packages Emberlyn needs to build, run and test, when
# they are missing. Usage: scripts/deps.sh [run|test]
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins qt6-base-private-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  qt6-wayland libwayland-dev wayland-protocols libxcb1-dev libxcb-shm0-dev libxss-dev libxext-dev libxrandr-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0
  libopenal-dev libopenal1
  libbenchmark-dev
)
if [ "${1:-run}" = test ]; then
  packages+=(xvfb xauth xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils openbox xdotool x11-apps x11-utils imagemagick
             clang-14 libclang-rt-14-dev desktop-file-utils appstream dpkg-dev
             dbus libglib2.0-bin python3-dbus python3-gi at-spi2-core python3-pyatspi xscreensaver libxml2-utils
             weston lintian sway grim wtype wayvnc jq xwayland pulseaudio pulseaudio-utils)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# apt takes one job at a time; wait for another to let go of the lock.
apt_get() { "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"; }
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
