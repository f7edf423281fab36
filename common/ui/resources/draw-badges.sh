#!/usr/bin/env bash
# Draws the grids' badge strip (bitmap 334, badges.png): fifteen 30 x 21 badges side by side on
# white, which the grid treats as transparent. Run again after changing a badge; needs
# ImageMagick and the Nanum fonts.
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
