#!/usr/bin/env bash
# Dragging the window on plain X. The left button captures the pointer, so a drag follows it
# exactly; the right button does not, so a drag that passes from the picture to the title bar
# (or back) moves the window by the pointer's movement less the offset between the two: the
# title bar's inner panel lies at (17, 34) in the window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_program
wait_for_reveal
# The pauses below are a hand's pace, part of each case: what is waited for is the window's place.
# case | button | from (window co-ordinates) | to (window co-ordinates, before any move) | expected move
while read -r what button fx fy tx ty dx dy; do
  read -r x0 y0 _ _ < <(window_geometry)
  xdotool mousemove $((x0 + fx)) $((y0 + fy)) mousedown "$button"
  sleep 0.2
  # In three steps, as a hand would, ending at the target's place on the screen.
  for step in 1 2 3; do
    xdotool mousemove $((x0 + fx + (tx - fx) * step / 3)) $((y0 + fy + (ty - fy) * step / 3))
    sleep 0.15
  done
  xdotool mouseup "$button"
  wait_for_place $((x0 + dx)) $((y0 + dy)) "$what, moved by $dx,$dy from $x0,$y0"
done <<'CASES'
left-picture 1 5 5 45 35 40 30
left-title 1 200 42 150 102 -50 60
right-picture 3 5 5 35 25 30 20
right-title 3 200 42 230 52 30 10
CASES

# Passing from one control to the other needs a single jump: the first motion lands on the
# other control before the window has moved.
while read -r what fx fy tx ty dx dy; do
  read -r x0 y0 _ _ < <(window_geometry)
  xdotool mousemove $((x0 + fx)) $((y0 + fy)) mousedown 3
  sleep 0.2
  xdotool mousemove $((x0 + tx)) $((y0 + ty))
  sleep 0.3
  xdotool mouseup 3
  wait_for_place $((x0 + dx)) $((y0 + dy)) "$what, moved by $dx,$dy from $x0,$y0"
done <<'CASES'
right-picture-to-title 5 5 100 42 78 3
right-title-to-picture 200 42 200 290 17 282
CASES
stop_program
echo "PASS"
