#!/usr/bin/env bash
# Draws the replay player's control-bar buttons, 40 x 24 each, for the bar's dark grey: slower
# (353, two triangles pointing back), faster (344, two pointing on) and play, a toggle whose face
# shows what a press does, as players do: raised (345, the player playing) pause bars, pushed (346,
# the player paused) pressed in with a play triangle.
# The glyphs are in the orange of the bar's clock and speed. Run again after changing one; needs
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
face() {  # file, pushed (0/1), drawing primitives in the glyph's orange...
  local file=$1 pushed=$2
  shift 2
  # Raised: a lighter edge along the top; pushed: darker, the edge in shadow, the glyph one pixel
  # down and right.
  local fill="#3d3d3d" edge="#5e5e5e" shift=0
  if [ "$pushed" = 1 ]; then fill="#2a2a2a"; edge="#1b1b1b"; shift=1; fi
  local args=()
  for d in "$@"; do args+=(-draw "translate $shift,$shift $d"); done
  convert -size 40x24 xc:"#525252" \
          -fill "$fill" -stroke "#272727" -strokewidth 1 -draw "roundrectangle 0,0 39,23 4,4" \
          -stroke "$edge" -draw "line 3,1 36,1" \
          -stroke none -fill "#d27e24" "${args[@]}" -type TrueColor "PNG24:$file"
}
face replay-slower-353.png 0 "polygon 20,6 20,17 12,11.5" "polygon 28,6 28,17 20,11.5"
face replay-faster-344.png 0 "polygon 12,6 12,17 20,11.5" "polygon 20,6 20,17 28,11.5"
face replay-playing-345.png 0 "rectangle 15,6 17,17" "rectangle 22,6 24,17"
face replay-paused-346.png 1 "polygon 16,5 16,18 26,11.5"
# Stored uncompressed, as the programs decode them fastest (see the script).
../../../scripts/store-png ./*.png
