#!/usr/bin/env bash
# Typing a symbol into the real window selects it and shows its description.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_program
read -r x y _ _ < <(window_geometry)
sleep 3.5
pane() { import -window root -crop "211x146+$((x + 150))+$((y + 97))" "$WORK/$1.png"; }
list() { import -window root -crop "127x146+$((x + 17))+$((y + 97))" "$WORK/$1.png"; }
pane before
list before-list
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool type --delay 80 "kot"
sleep 0.5
pane after
list after-list
[ "$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)" -gt 500 ] ||
  fail "the description pane did not change"
[ "$(compare -metric AE "$WORK/before-list.png" "$WORK/after-list.png" null: 2>&1 || true)" -gt 200 ] ||
  fail "the list did not move to the entry"
# The pane now starts with "OPIS: KOT": its first line is white text on black.
# Light pixels (text is smoothed, so its strokes are near white rather than all pure white).
white() {
  import -window root -crop "$1" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '$1 > 200 && $2 > 200 && $3 > 200 { n++ } END { print n + 0 }'
}
[ "$(white "200x12+$((x + 151))+$((y + 98))")" -gt 20 ] || fail "no text in the pane's first line"
# The typed text shows in the field.
field=$(white "280x13+$((x + 80))+$((y + 57))")
[ "$field" -gt 10 ] || fail "the search field shows no text"
stop_program
echo "PASS"
