#!/usr/bin/env bash
# Draws the charts' own bitmaps. The drawing-tool buttons, 24 x 20 each, a normal and a pushed
# face: zoom and cross-hair (443, pushed 442), horizontal line (449, 448), trend line (447, 446),
# vertical line (451, 450), the multi-buy ladder (453, 452) and the eraser that clears the lines
# (445); the pop-out and the training frame load them. For the pop-out chart: its logo for the
# dark title strip (376, 94 x 18), its pin button (377 released, 378 pressed, 25 x 24) and the
# cursor of its drawing tools (454, 32 x 32, transparent, hot spot in the middle at 15,15).
# Run again after changing one; needs ImageMagick and the Nanum fonts.
set -euo pipefail
cd "$(dirname "$0")"
face() {  # file, pushed (0/1), stroke colour, drawing primitives...
  local file=$1 pushed=$2 ink=$3
  shift 3
  local back="#f4f4f4" frame="#9a9a9a"
  if [ "$pushed" = 1 ]; then back="#c9d8ee"; frame="#3d6fb5"; fi
  local args=()
  for d in "$@"; do args+=(-draw "$d"); done
  convert -size 24x20 xc:"$back" -fill none -stroke "$frame" -draw "rectangle 0,0 23,19" \
          -stroke "$ink" -strokewidth 2 "${args[@]}" -type TrueColor "PNG24:$file"
}
for p in 0 1; do
  suffix=$([ $p = 1 ] && echo -on || true)
  face "tool-zoom$suffix-$((443 - p)).png" $p "#1e3f7a" "circle 10,9 10,4" "line 13,12 18,17"
  face "tool-hline$suffix-$((449 - p)).png" $p "#1e3f7a" "line 4,10 19,10"
  face "tool-trend$suffix-$((447 - p)).png" $p "#1e3f7a" "line 4,16 19,4"
  face "tool-vline$suffix-$((451 - p)).png" $p "#1e3f7a" "line 12,3 12,16"
  # The multi-buy line and, thinner, the rungs of its ladder below it, in the red of its guide.
  face "tool-multibuy$suffix-$((453 - p)).png" $p "#cf0000" "line 4,5 19,5" \
       "fill #e06060 stroke none rectangle 6,9 17,9 rectangle 6,12 17,12 rectangle 6,15 17,15"
done
convert -size 24x20 xc:"#f4f4f4" -fill none -stroke "#9a9a9a" -draw "rectangle 0,0 23,19" \
        -stroke "#b02020" -strokewidth 2 -draw "line 7,5 16,14" -draw "line 16,5 7,14" -type TrueColor PNG24:tool-clear-445.png

# The logo: a ring with a rising tick inside, then the window's name.
bold=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
convert -size 94x18 xc:"#404040" \
        -fill none -stroke "#f0b400" -strokewidth 2 -draw "circle 10,9 10,3" \
        -stroke "#ffffff" -strokewidth 1 -draw "polyline 7,11 9,9 11,10 14,6" \
        -stroke none -fill "#f0b400" -font "$bold" -pointsize 11 -annotate +22+13 "OV" \
        -fill "#ffffff" -annotate +39+13 "차트" \
        -type TrueColor PNG24:logo-376.png

# The tool cursor: a cross with an open middle, black on a white halo so it shows on the light
# plots and on the candles alike, and a dot at the hot spot.
convert -size 32x32 xc:none +antialias -stroke none -fill white \
        -draw "rectangle 14,1 16,12" -draw "rectangle 14,18 16,29" -draw "rectangle 1,14 12,16" \
        -draw "rectangle 18,14 29,16" -draw "rectangle 14,14 16,16" \
        -fill black -draw "rectangle 15,2 15,11" -draw "rectangle 15,19 15,28" -draw "rectangle 2,15 11,15" \
        -draw "rectangle 19,15 28,15" -draw "point 15,15" PNG32:cursor-454.png

# The pin of the pop-out's title strip, 25 x 24 on its dark grey: released (377) a grey pin
# lying over, pressed (378) a gold pin standing in.
pin() {  # file, colour, rotation
  convert -size 25x24 xc:"#404040" -stroke none -fill "$2" \
          -draw "rectangle 9,4 15,6" -draw "rectangle 10,6 14,12" -draw "polygon 7,12 17,12 17,14 7,14" \
          -draw "rectangle 12,14 12,19" -distort SRT "12,12 1 $3 12,12" -type TrueColor "PNG24:$1"
}
pin title-pin-377.png "#bdbdbd" 45
pin title-pinned-378.png "#f0b400" 0
# Stored uncompressed, as the programs decode them fastest (see the script).
../../../scripts/store-png ./*.png
