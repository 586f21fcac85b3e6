#!/usr/bin/env bash
# A start that fails (no temporary directory): the error box is still open at the reveal, whose
# focus request fails in turn. Once both boxes are closed, typing reaches the search field.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

export TMPDIR="$WORK/no-such-directory"
start_program
# The first box comes at once, the second at the reveal.
wait_for_error_boxes 384 2
# Close the boxes, the top one first, as a user does.
for _ in 1 2 3; do
  box=$(error_boxes 384 | tail -n1)
  [ -n "$box" ] || break
  focus_window "$box"
  xdotool key Return
  closed() { ! viewable "$box"; }
  wait_until 5 "the box on top to close on Return" closed
done
main=$(xdotool search --onlyvisible --class onirka | head -n1)
[ -n "$main" ] || fail "no main window after the boxes"
WINDOW=$main
read -r x y w _ < <(window_geometry)
[ "$w" = 384 ] || fail "a box is still open"
focus_window
xdotool type kot
# Tab takes the focus (and the caret) away, so only typed text is left light in the field.
xdotool key Tab
caught_up
typed() {
  screenshot typed
  WAIT_SAW="$(convert "$WORK/typed.png" -crop "280x12+$((x + 79))+$((y + 58))" -depth 8 txt:- |
    grep -v "^#" | grep -vc "#000000" || true) lit pixels"
  [ "${WAIT_SAW%% *}" -gt 20 ]
}
wait_until 5 "what was typed to reach the search field" typed
stop_program
echo "PASS"
