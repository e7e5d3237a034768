#!/usr/bin/env bash
# Regenerates the sample pictures (ImageMagick 6). Small on purpose: the folder is what
# ./run.sh opens when no file or folder is given.
set -euo pipefail
cd "$(dirname "$0")"
# A sunset: sky gradient, a sun and a dark hill line.
convert -size 480x320 gradient:'#1d2a6b'-'#f59a3c' \
  -fill '#ffd966' -draw 'circle 330,210 330,170' \
  -fill '#20301f' -draw 'polygon 0,320 0,250 90,228 170,246 260,222 360,252 480,236 480,320' \
  -quality 85 sunset.jpg
# A tiled pattern of coloured squares, 24-bit BMP.
convert -size 128x96 pattern:checkerboard -fill '#3f7fbf' -colorize 45 \
  -fill '#e04040' -draw 'rectangle 40,28 88,68' -type TrueColor BMP3:squares.bmp
# A tall picture for panning: a tower of coloured bands with a label every band.
convert -size 300x1500 gradient:'#e8f4ff'-'#203050' \
  -fill '#c06030' -draw 'rectangle 110,200 190,1500' \
  -fill '#f0d060' -draw 'rectangle 130,260 170,300' -draw 'rectangle 130,560 170,600' \
  -draw 'rectangle 130,860 170,900' -draw 'rectangle 130,1160 170,1200' \
  -fill '#602010' -draw 'polygon 100,200 150,60 200,200' \
  -quality 80 tall_tower.jpg
# Sub-folder: a small BMP with a palette and a small JPEG.
convert -size 96x64 radial-gradient:'#ffffff'-'#2f8f4f' -colors 16 -type Palette BMP3:more/leaf.bmp
convert -seed 7 -size 200x150 plasma:fractal -blur 0x2 -quality 80 more/plasma.jpg
