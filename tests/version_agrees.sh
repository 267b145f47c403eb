#!/usr/bin/env bash
# The version is the project's, written once in CMakeLists.txt: the documents that cannot take
# it from the build name the same one.
set -eu
version=$1 root=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
man=$(sed -n 's/^\.TH EMBERLYN 1 "[^"]*" "Emberlyn \([^"]*\)".*/\1/p' "$root/docs/emberlyn.1")
[ "$man" = "$version" ] || fail "docs/emberlyn.1 names version '$man', the project $version"
changelog=$(sed -n '1s/^emberlyn (\([^)]*\)).*/\1/p' "$root/assets/debian/changelog")
[ "$changelog" = "$version" ] ||
  fail "assets/debian/changelog begins with '$changelog', the project $version"
# Anywhere else a version written by hand is a second source.
others=$(grep -rnE '"[0-9]+\.[0-9]+"|Emberlyn [0-9]+\.[0-9]+|emberlyn_[0-9]+\.[0-9]+' \
  "$root"/main.cpp "$root"/desktop "$root"/window "$root"/about "$root"/README.md || true)
[ -z "$others" ] || fail "a version written by hand: $others"
echo "one version: $version"
