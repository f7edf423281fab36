#!/usr/bin/env bash
# Draws the news panel's pop-out button (bitmap 433, news-popout.png: 46 x 18, normal face over
# hover face). Needs ImageMagick and the Nanum fonts.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
convert \( -size 46x18 xc:"#f4efe2" -fill none -stroke "#a1834d" -draw "rectangle 0,0 45,17" -stroke none \
           -font "$font" -pointsize 10 -fill "#40403f" -gravity center -annotate +0+0 "새창" \) \
        \( -size 46x18 xc:"#fff8e6" -fill none -stroke "#7a5a20" -draw "rectangle 0,0 45,17" -stroke none \
           -font "$font" -pointsize 10 -fill "#202020" -gravity center -annotate +0+0 "새창" \) \
        -append -type TrueColor PNG24:news-popout.png
