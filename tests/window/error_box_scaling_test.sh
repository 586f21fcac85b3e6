#!/usr/bin/env bash
# The error box at 96 and at 144 pixels per inch, set as a desktop sets it (Xft.dpi): at 144 it
# is the box at 96 made half as large again, its places, sizes and text alike (beside a main
# window of 576 x 462). A start without its temporary folder shows the box at once; it is
# measured before the reveal, which opens a second box over it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

export TMPDIR="$WORK/no-such-directory"

# The bounding box ("W H X Y") of the pixels of the colours given ("r,g,b" each) in the
# rectangle W H X Y of the screenshot $1.
extent() {
  local shot=$1 colours=$2 c args=()
  for c in $colours; do args+=(-fill white -opaque "rgb($c)"); done
  convert "$shot" -crop "${3}x${4}+${5}+${6}" +repage -fill black -opaque white \
    "${args[@]}" -fill black +opaque white -format "%@\n" info: | tr 'x+' '  '
}

for dpi in 96 144; do
  echo "Xft.dpi: $dpi" | xrdb -merge
  main_width=$((384 * dpi / 96))
  "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  wait_for_error_boxes "$main_width" 1 "$dpi"
  WINDOW=$BOX
  read -r BOX_X BOX_Y BOX_W BOX_H < <(window_geometry)
  screenshot "box$dpi"
  # The stop icon's disc (its face and rim), the OK button's frame, the message's letters.
  shot="$WORK/box$dpi.png"
  read -r icon_w icon_h icon_x icon_y < <(extent "$shot" "232,28,28 160,0,0" $BOX_W $BOX_H $BOX_X $BOX_Y)
  read -r button_w button_h button_x button_y < <(extent "$shot" "0,120,215" $BOX_W $BOX_H $BOX_X $BOX_Y)
  # Dark letters on a light face: the message's right of the icon and above the button, and
  # the button's "OK" inside its frame.
  letters() {
    convert "$shot" -crop "${1}x${2}+$((BOX_X + $3))+$((BOX_Y + $4))" +repage -colorspace Gray \
      -threshold 50% -negate -format "%@\n" info: | tr 'x+' '  '
  }
  text_x=$((icon_x + icon_w + 4))
  read -r text_w _ _ _ < <(letters $((BOX_W - text_x)) $((button_y - 4)) $text_x 0)
  read -r ok_w ok_h _ _ < <(letters $((button_w - 4)) $((button_h - 4)) $((button_x + 2)) \
    $((button_y + 2)))
  echo "$dpi: box ${BOX_W}x${BOX_H}, icon ${icon_w}x${icon_h} at $icon_x,$icon_y," \
    "button ${button_w}x${button_h} at $button_x,$button_y, message ${text_w} wide," \
    "OK ${ok_w}x${ok_h}"
  eval "box_w$dpi=$BOX_W box_h$dpi=$BOX_H icon$dpi=$icon_w icon_x$dpi=$icon_x" \
    "button_w$dpi=$button_w button_h$dpi=$button_h button_y$dpi=$button_y" \
    "text_w$dpi=$text_w ok_w$dpi=$ok_w ok_h$dpi=$ok_h"
  stop_program
done

# Half as large again: within a pixel where the size is the design's scaled, within 5 % where it
# comes from the font's hinted glyphs.
within() { (($(echo "d = $2 - $3 * 1.5; if (d < 0) d = -d; d <= $4" | bc))) || fail "$1: $2 at 144, $3 at 96"; }
[ "$icon96" = 32 ] && [ "$button_w96" = 75 ] && [ "$button_h96" = 23 ] ||
  fail "at 96: icon $icon96, button ${button_w96}x$button_h96; the design has 32 and 75x23"
within "box height" "$box_h144" "$box_h96" 1
within "icon" "$icon144" "$icon96" 1
within "icon's margin" "$icon_x144" "$icon_x96" 1
within "button width" "$button_w144" "$button_w96" 1
within "button height" "$button_h144" "$button_h96" 1
within "button's place" "$((box_h144 - button_y144))" "$((box_h96 - button_y96))" 1
within "box width" "$box_w144" "$box_w96" "$(echo "$box_w96 * 0.075" | bc)"
within "message width" "$text_w144" "$text_w96" "$(echo "$text_w96 * 0.075" | bc)"
within "OK's width" "$ok_w144" "$ok_w96" 2
within "OK's height" "$ok_h144" "$ok_h96" 2
echo "PASS"
