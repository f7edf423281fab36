#!/usr/bin/env bash
# Draws the training top bar's drawing-tool buttons, 24 x 20 each, a normal and a pushed face:
# zoom and cross-hair (443, pushed 442), horizontal line (449, 448), trend line (447, 446),
# vertical line (451, 450) and the eraser that clears the lines (445). Run again after changing
# one; needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
face() {  # file, pushed (0/1), drawing primitives...
  local file=$1 pushed=$2
  shift 2
  local back="#f4f4f4" frame="#9a9a9a"
  if [ "$pushed" = 1 ]; then back="#c9d8ee"; frame="#3d6fb5"; fi
  local args=()
  for d in "$@"; do args+=(-draw "$d"); done
  convert -size 24x20 xc:"$back" -fill none -stroke "$frame" -draw "rectangle 0,0 23,19" \
          -stroke "#1e3f7a" -strokewidth 2 "${args[@]}" -type TrueColor "PNG24:$file"
}
for p in 0 1; do
  suffix=$([ $p = 1 ] && echo -on || true)
  face "tool-zoom$suffix-$((443 - p)).png" $p "circle 10,9 10,4" "line 13,12 18,17"
  face "tool-hline$suffix-$((449 - p)).png" $p "line 4,10 19,10"
  face "tool-trend$suffix-$((447 - p)).png" $p "line 4,16 19,4"
  face "tool-vline$suffix-$((451 - p)).png" $p "line 12,3 12,16"
done
convert -size 24x20 xc:"#f4f4f4" -fill none -stroke "#9a9a9a" -draw "rectangle 0,0 23,19" \
        -stroke "#b02020" -strokewidth 2 -draw "line 7,5 16,14" -draw "line 16,5 7,14" -type TrueColor PNG24:tool-clear-445.png
