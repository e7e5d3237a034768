#!/usr/bin/env bash
# Regenerates the sample morph project (ImageMagick 6 and bash only): two faces of 128 × 128
# pixels, a 4 × 4 node mesh on each that pairs their eyes and mouth corners, and faces.mpr.
# Open faces.mpr in the morph window (Alt+M, second page, open project) and run it.
set -euo pipefail
cd "$(dirname "$0")"

# Source: a round yellow face with round eyes and a smile.
convert -size 128x128 xc:'#9fb7d0' \
  -fill '#f2c744' -stroke '#8a6a10' -strokewidth 2 -draw 'circle 64,64 64,6' \
  -fill '#ffffff' -stroke '#303030' -draw 'circle 44,50 44,40' -draw 'circle 84,50 84,40' \
  -fill '#202020' -stroke none -draw 'circle 46,52 46,46' -draw 'circle 86,52 86,46' \
  -fill none -stroke '#7a2010' -strokewidth 4 -draw 'arc 40,64 88,100 20,160' \
  -type TrueColor BMP3:faces_s.bmp
# Result: a green square face, wide-set eyes higher up and an open mouth.
convert -size 128x128 xc:'#d0b79f' \
  -fill '#5cb85c' -stroke '#1e5a1e' -strokewidth 2 -draw 'roundrectangle 10,8 118,122 18,18' \
  -fill '#ffffff' -stroke '#303030' -draw 'ellipse 36,40 12,8 0,360' -draw 'ellipse 92,40 12,8 0,360' \
  -fill '#202020' -stroke none -draw 'circle 36,41 36,36' -draw 'circle 92,41 92,36' \
  -fill '#6a1010' -stroke '#2a0505' -strokewidth 2 -draw 'ellipse 64,95 14,12 0,360' \
  -type TrueColor BMP3:faces_d.bmp

# A map file: W and H (16 bits each), then each node as x and y (16 bits each), little-endian.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"; }
write_map() {
  local file=$1
  shift
  { le16 4; le16 4; for v in "$@"; do le16 "$v"; done; } > "$file"
}
# Rows of x y pairs; the outer nodes lie on the picture's border (0, 42, 85, 127).
write_map faces_s.map \
  0 0    42 0    85 0    127 0 \
  0 42   44 50   84 50   127 42 \
  0 85   44 88   84 88   127 85 \
  0 127  42 127  85 127  127 127
write_map faces_d.map \
  0 0    42 0    85 0    127 0 \
  0 42   36 40   92 40   127 42 \
  0 85   50 95   78 95   127 85 \
  0 127  42 127  85 127  127 127

# The project: picture type, frames, precision, supersampling, kind, output, background kind,
# background colour (0x00RRGGBB in decimal) and method, one per CR LF line.
printf 'bmp\r\n10\r\n4\r\n1\r\n0\r\n1\r\n0\r\n10461087\r\n0\r\n' > faces.mpr
