#!/usr/bin/env bash
# At 192 pixels per inch, set as a desktop sets it (Xft.dpi): the window twice the size, the
# list's selected row as tall as a line of its font, the picture over the whole window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

echo 'Xft.dpi: 192' | xrdb -merge
start_program
read -r x y w h < <(window_geometry)
[ "$w" = 768 ] && [ "$h" = 616 ] || fail "window ${w}x${h} at 192 pixels per inch"
wait_for_reveal
focus_window
xdotool key k
caught_up

# One column of the screenshot, from y0 to y1 in window co-ordinates, one "r g b" a line.
column() {
  convert "$WORK/dpi192.png" -crop "1x$(($3 - $2))+$((x + $1))+$((y + $2))" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}
# The number of lines equal to $1 in the input.
count() { grep -c "^$1\$" || true; }

# The search field's frame spans its height, a line of the same font plus 6; the selected row in
# the list (a run of the selection colour in its first column), which the typed letter moves,
# is as tall as a line of that font.
row_measured() {
  screenshot dpi192
  local field_top field_bottom
  field_top=$(column 700 105 150 | grep -n "^255 255 255$" | head -n1 | cut -d: -f1)
  field_bottom=$(column 700 105 150 | grep -n "^255 255 255$" | tail -n1 | cut -d: -f1)
  field_height=$((${field_bottom:-0} - ${field_top:-0} + 1))
  row=$(column 35 194 490 | count "0 120 215")
  WAIT_SAW="field height $field_height, selected row $row"
  [ "$row" = $((field_height - 6)) ]
}
wait_until 5 "the selected row as tall as a line of the field's font" row_measured
echo "field height $field_height, selected row $row"
(( row >= 24 && row <= 32 )) || fail "selected row $row high at 192 pixels per inch"

# Where the unscaled picture left a black band: right of x 384 and below y 308 of the design.
band_max() {
  convert "$WORK/dpi192.png" -crop "$1x$2+$((x + $3))+$((y + $4))" -format "%[fx:maxima]" info:
}
for region in "28 616 740 0" "768 76 0 540"; do
  # shellcheck disable=SC2086
  m=$(band_max $region)
  (( $(echo "$m > 0.1" | bc) )) || fail "black band at $region (brightest $m)"
done
stop_program
echo "PASS"
