#!/usr/bin/env bash
# Draws the quantity picker's two buttons: "편집" (438, switches the presets to editing) and
# "완료" (439, stores them), 40 x 22 each. Run again after changing one; needs ImageMagick and the
# Nanum fonts.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
button() {
  convert -size 40x22 xc:"$2" -fill none -stroke "$3" -draw "rectangle 0,0 39,21" \
          -stroke none -font "$font" -pointsize 11 -fill white -gravity center -annotate +0+0 "$4" \
          -type TrueColor "PNG24:$1"
}
button ju-edit-438.png "#7a7a7a" "#4a4a4a" "편집"
button ju-done-439.png "#f11554" "#8c0b30" "완료"
