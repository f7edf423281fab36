#!/usr/bin/env bash
# Draws the news windows' bitmaps: the news panel's pop-out button (bitmap 433, news-popout.png:
# 46 x 18, normal face over hover face), the floating news window's logo (435, news-logo.png:
# 94 x 18, the product's name in gold on the dark caption) and its sizing grip (349,
# news-grip.png: 14 x 14, three rows of dots on the window's beige). Needs ImageMagick and the
# Nanum fonts.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
convert \( -size 46x18 xc:"#f4efe2" -fill none -stroke "#a1834d" -draw "rectangle 0,0 45,17" -stroke none \
           -font "$font" -pointsize 10 -fill "#40403f" -gravity center -annotate +0+0 "새창" \) \
        \( -size 46x18 xc:"#fff8e6" -fill none -stroke "#7a5a20" -draw "rectangle 0,0 45,17" -stroke none \
           -font "$font" -pointsize 10 -fill "#202020" -gravity center -annotate +0+0 "새창" \) \
        -append -type TrueColor PNG24:news-popout.png
convert -size 94x18 xc:"#404040" -font "$font" -pointsize 11 -fill "#d6b263" -gravity west \
        -annotate +6-1 "오르반" -fill "#f0ead8" -annotate +45-1 "뉴스" \
        -stroke "#d6b263" -draw "line 6,16 87,16" -type TrueColor PNG24:news-logo.png
dots=()
for row in 0 1 2; do
  for col in $(seq 0 "$row"); do
    x=$((11 - 4 * col)); y=$((11 - 4 * (row - col)))
    dots+=(-fill "#ffffff" -draw "rectangle $((x + 1)),$((y + 1)) $((x + 2)),$((y + 2))"
           -fill "#8a7a5a" -draw "rectangle $x,$y $((x + 1)),$((y + 1))")
  done
done
convert -size 14x14 xc:"#eee3c5" "${dots[@]}" -type TrueColor PNG24:news-grip.png
