#!/usr/bin/env bash
# Draws the panes' button faces: the alarm bar's title (362, 80 x 20), register (363, 50 x 20) and
# help (404, 64 x 20) buttons, and the stock list's view buttons TILE (329 released, 328 pressed),
# GRID (331 released, 330 pressed), 34 x 22, and its "+" button (347, 22 x 22). The index pane's
# arrows (335, 336) are older drawings kept as they are. Run again after changing one; needs
# ImageMagick and the Nanum fonts.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
# face SIZE FILL BORDER TEXT-COLOUR POINTS TEXT FILE
face() {
  local w=${1%x*} h=${1#*x}
  convert -size "$1" xc:"#c9c0ac" -fill "$2" -stroke "$3" \
          -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) 3,3" -stroke none \
          -font "$font" -pointsize "$5" -fill "$4" -gravity center -annotate +0+0 "$6" \
          -type TrueColor "PNG24:$7"
}
face 80x20 "#a2845e" "#573e1a" white 10 "알람등록" alarm-title-362.png
face 50x20 "#ebdab5" "#98836e" "#3c2a12" 10 "+등록" alarm-register-363.png
face 64x20 "#ebdab5" "#98836e" "#3c2a12" 10 "도움말" alarm-help-404.png
face 34x22 "#ebdab5" "#98836e" "#3c2a12" 9 "TILE" view-tile-329.png
face 34x22 "#a2845e" "#573e1a" white 9 "TILE" view-tile-on-328.png
face 34x22 "#ebdab5" "#98836e" "#3c2a12" 9 "GRID" view-grid-331.png
face 34x22 "#a2845e" "#573e1a" white 9 "GRID" view-grid-on-330.png
face 22x22 "#ebdab5" "#98836e" "#3c2a12" 13 "+" list-plus-347.png
# Stored uncompressed, as the programs decode them fastest (see the script).
../../../scripts/store-png ./*.png
