#!/usr/bin/env bash
# A start that fails (no temporary directory): the error box is still open at the reveal, whose
# focus request fails in turn. Once both boxes are closed, typing reaches the search field.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

export TMPDIR="$WORK/no-such-directory"
start_program
sleep 4
# Close the boxes, the top one first, as a user does.
for _ in 1 2 3; do
  box=""
  for w in $(xdotool search --onlyvisible --class onirka 2>/dev/null); do
    [ "$(xwininfo -id "$w" | awk '/Width:/{print $2}')" != 384 ] && box=$w
  done
  [ -n "$box" ] || break
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return
  sleep 0.5
done
main=$(xdotool search --onlyvisible --class onirka | head -n1)
[ -n "$main" ] || fail "no main window after the boxes"
WINDOW=$main
read -r x y w _ < <(window_geometry)
[ "$w" = 384 ] || fail "a box is still open"
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool type kot
sleep 0.2
# Tab takes the focus (and the caret) away, so only typed text is left light in the field.
xdotool key Tab
sleep 0.3
screenshot typed
lit=$(convert "$WORK/typed.png" -crop "280x12+$((x + 79))+$((y + 58))" -depth 8 txt:- |
  grep -v "^#" | grep -vc "#000000" || true)
[ "$lit" -gt 20 ] || fail "nothing typed reached the search field ($lit lit pixels)"
stop_program
echo "PASS"
