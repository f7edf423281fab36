#!/usr/bin/env bash
# Draws the order book's strategy markers (359 stop, 360 hold, 361 target): 29 x 14 tags pointing
# left, on black (drawn as transparent). Run again after changing one; needs ImageMagick and the
# Nanum fonts.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
# marker FILL TEXT FILE
marker() {
  convert -size 29x14 xc:black -fill "$1" -stroke none \
          -draw "polygon 0,7 6,0 28,0 28,13 6,13" \
          -font "$font" -pointsize 9 -fill white -gravity center -annotate +3+0 "$2" \
          -type TrueColor "PNG24:$3"
}
marker "#1e28eb" "손절" stop-marker-359.png
marker "#14a03c" "보유" hold-marker-360.png
marker "#e7110e" "목표" target-marker-361.png
