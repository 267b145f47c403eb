#!/bin/sh
# Draws the three 16x16 colour glyphs of the Flame menu.
set -eu
out=${1:-$(dirname "$0")/../assets/glyphs}
mkdir -p "$out"
convert -size 16x16 'xc:rgb(255,0,0)' -strip "PNG24:$out/red.png"
convert -size 16x16 'xc:rgb(255,127,0)' -strip "PNG24:$out/orange.png"
convert -size 16x16 'xc:rgb(255,255,0)' -strip "PNG24:$out/yellow.png"
