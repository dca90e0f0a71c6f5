#!/usr/bin/env bash
# Draws the program's icon, a stopwatch, with ImageMagick and writes it in
# the sizes the window, the About box and the desktop use.
set -euo pipefail
cd "$(dirname "$0")"

convert -size 256x256 xc:none \
  -fill '#37474f' -draw 'roundrectangle 108,14 148,40 6,6' -draw 'rectangle 120,36 136,56' \
  -draw 'translate 199,56 rotate 45 roundrectangle -13,-8 13,8 5,5' \
  -draw 'circle 128,148 128,52' -fill '#fafafa' -draw 'circle 128,148 128,66' \
  -fill '#ef5350' -draw 'path "M 128,148 L 128,66 A 82,82 0 0,1 199,107 Z"' \
  -stroke '#37474f' -strokewidth 8 \
  -draw 'line 128,74 128,90' -draw 'line 202,148 186,148' -draw 'line 128,222 128,206' -draw 'line 54,148 70,148' \
  -stroke '#263238' -strokewidth 10 -draw 'line 128,148 172,104' \
  -stroke none -fill '#263238' -draw 'circle 128,148 128,136' \
  -strip VT4410-256.png
for size in 16 32 48; do
  convert VT4410-256.png -resize "${size}x${size}" -strip "VT4410-${size}.png"
done
