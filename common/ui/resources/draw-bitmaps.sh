#!/usr/bin/env bash
# Draws the bitmaps of the grids and the stock picker: the badge strip (bitmap 334, badges.png:
# fifteen 30 x 21 badges side by side on white, which the grid treats as transparent), and the
# picker's search button (normal face over hover face) and drop button, and the recent-stock
# tab's close box (350), and the tiles' marks: deviation (322) and ratio (323). Run again after changing
# one; needs ImageMagick and the Nanum fonts.
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
# In strip order: colour and label.
badges=(
  "#e7110e 매수" "#1e28eb 매도" "#2e8b57 전략" "#d09a00 메모" "#0a8a9a 자동"
  "#6e6e6e 삭제" "#3d6fb5 정정" "#b04a4a 취소" "#203060 OV" "#e85aa0 MY"
  "#4a9a2e 등록" "#f08200 임박" "#d0301e 신규" "#823caa 역상" "#bebebe 전략"
)
args=()
for b in "${badges[@]}"; do
  colour=${b%% *}
  label=${b#* }
  args+=("(" -size 30x21 xc:white -fill "$colour" -draw "roundrectangle 1,2 28,18 3,3"
         -font "$font" -pointsize 9 -fill white -gravity center -annotate +0+0 "$label" ")")
done
convert "${args[@]}" +append -type TrueColor PNG24:badges.png

convert \( -size 20x20 xc:"#f4f4f4" -fill none -stroke "#9a9a9a" -draw "rectangle 0,0 19,19" \
           -stroke "#404040" -strokewidth 2 -draw "circle 8,8 8,3" -draw "line 11,11 16,16" \) \
        \( -size 20x20 xc:"#dfeaf7" -fill none -stroke "#3d6fb5" -draw "rectangle 0,0 19,19" \
           -stroke "#1e3f7a" -strokewidth 2 -draw "circle 8,8 8,3" -draw "line 11,11 16,16" \) \
        -append -type TrueColor PNG24:picker-search.png
convert -size 14x20 xc:"#f4f4f4" -fill none -stroke "#9a9a9a" -draw "rectangle 0,0 13,19" \
        -stroke none -fill "#404040" -draw "polygon 3,8 10,8 6,13" -type TrueColor PNG24:picker-drop.png
convert -size 14x14 xc:"#ededed" -stroke "#6e6e6e" -strokewidth 2 -draw "line 3,3 10,10" -draw "line 10,3 3,10" \
        -type TrueColor PNG24:tab-close.png
convert -size 28x17 xc:"#f08200" -font "$font" -pointsize 10 -fill white -gravity center -annotate +0+0 "임박" \
        -type TrueColor PNG24:mark-deviation.png
convert -size 28x17 xc:"#823caa" -font "$font" -pointsize 10 -fill white -gravity center -annotate +0+0 "역상" \
        -type TrueColor PNG24:mark-ratio.png
# Stored uncompressed, as the programs decode them fastest (see the script).
../../../scripts/store-png ./*.png
