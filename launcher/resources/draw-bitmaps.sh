#!/usr/bin/env bash
# Draws the launcher's bitmaps: the picture panel (315, 277 x 414: the product's name, the thin
# track of the progress bar at (20,220)-(260,223) of the panel, a line for the notices) and the
# button faces close (321, 80 x 24) and remote support (323, 70 x 40). Run again after changing
# one; needs ImageMagick and the Nanum fonts.
set -euo pipefail
cd "$(dirname "$0")"
bold=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
regular=/usr/share/fonts/truetype/nanum/NanumGothic.ttf
convert -size 277x414 gradient:"#23324a"-"#0e1522" \
        -font "$bold" -pointsize 22 -fill white -annotate +20+70 "오르반트레이더" \
        -font "$regular" -pointsize 13 -fill "#b9c6da" -annotate +20+98 "Orban Trader V2" \
        -pointsize 12 -fill "#dfe6f0" -annotate +20+205 "프로그램을 최신 상태로 확인하고 있습니다." \
        -fill "#3a4a63" -draw "rectangle 20,220 259,222" \
        -type TrueColor "PNG24:panel-315.png"
face() {
  local w=${1%x*} h=${1#*x}
  convert -size "$1" xc:"#1a2436" -fill "$2" -stroke "$3" \
          -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) 4,4" -stroke none \
          -font "$bold" -pointsize "$5" -fill "$4" -gravity center -annotate +0+0 "$6" \
          -type TrueColor "PNG24:$7"
}
face 80x24 "#3d5a80" "#9fb4d0" white 12 "닫기" close-321.png
face 70x40 "#e0a526" "#8a6210" "#1a1200" 13 "원격지원" remote-323.png
# Stored uncompressed, as the programs decode them fastest (see the script).
../../scripts/store-png ./*.png
