#!/usr/bin/env bash
# Typing a symbol into the real window selects it and shows its description.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_program
read -r x y _ _ < <(window_geometry)
wait_for_reveal
pane() { import -window root -crop "211x146+$((x + 150))+$((y + 97))" "$WORK/$1.png"; }
list() { import -window root -crop "127x146+$((x + 17))+$((y + 97))" "$WORK/$1.png"; }
pixels_apart() { compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 || true; }
# Light pixels (text is smoothed, so its strokes are near white rather than all pure white).
white() {
  import -window root -crop "$1" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '$1 > 200 && $2 > 200 && $3 > 200 { n++ } END { print n + 0 }'
}
pane before
list before-list
focus_window
xdotool type --delay 80 "kot"

# The pane and the list have followed the typing once the program has handled every key and drawn
# what they made of it.
shown_and_drawn() {
  pane after
  list after-list
  local pane_moved list_moved text field
  pane_moved=$(pixels_apart before after)
  list_moved=$(pixels_apart before-list after-list)
  # The pane's first line ("OPIS: KOT") is white text on black, and the typed text shows in the
  # field.
  text=$(white "200x12+$((x + 151))+$((y + 98))")
  field=$(white "280x13+$((x + 80))+$((y + 57))")
  WAIT_SAW="pane $pane_moved pixels changed, list $list_moved, $text light in the pane's first line, $field in the field"
  [ "$pane_moved" -gt 500 ] && [ "$list_moved" -gt 200 ] && [ "$text" -gt 20 ] && [ "$field" -gt 10 ]
}
caught_up
wait_until 5 "the pane and the list to show the typed entry" shown_and_drawn
# And it is the symbol typed, not one of its first letters.
xdotool key Tab Tab
wait_for_entry "OPIS: KOT"
stop_program
echo "PASS"
