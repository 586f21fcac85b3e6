#!/usr/bin/env bash
# The window's life on a real X server without a window manager: the reveal about three
# seconds after start, dragging by the picture and the title bar, "X" and Alt+F4.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# --- reveal and drag ---
start_program
read -r x0 y0 _ _ < <(window_geometry)
# A press on a window not yet shown goes to the screen beneath it.
wait_for_viewable
# During the splash the title bar's place is picture; a drag there moves the window. The pauses
# in the drags are a hand's pace, part of each case.
xdotool mousemove $((x0 + 150)) $((y0 + 40)) mousedown 1
sleep 0.1
xdotool mousemove $((x0 + 170)) $((y0 + 50))
sleep 0.1
xdotool mousemove $((x0 + 190)) $((y0 + 60)) mouseup 1
wait_for_place $((x0 + 40)) $((y0 + 20)) "splash drag from $x0,$y0"
x1=$((x0 + 40)) y1=$((y0 + 20))

# The reveal comes about three seconds after the start: the time is what is tested here.
title_frame_shown() { [ "$(pixel $((x1 + 16)) $((y1 + 33)))" = "255 255 255" ]; }
wait_until 6 "the reveal" title_frame_shown
revealed=$(elapsed)
echo "revealed after $revealed s"
(( $(echo "$revealed > 2.4 && $revealed < 4.0" | bc) )) || fail "reveal after $revealed s"

# A fast drag by the picture that leaves the window: it follows the pointer exactly.
xdotool mousemove $((x1 + 200)) $((y1 + 290)) mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((x1 + 200 + step * 40)) $((y1 + 290 - step * 25))
  sleep 0.02
done
# One jump that puts the pointer well outside the window before it can follow.
xdotool mousemove $((x1 + 200 + 320 - 300)) $((y1 + 290 - 200))
sleep 0.05
xdotool mouseup 1
wait_for_place $((x1 + 20)) $((y1 - 200)) "picture drag from $x1,$y1"
x2=$((x1 + 20)) y2=$((y1 - 200))

# The title bar drags after the reveal.
xdotool mousemove $((x2 + 150)) $((y2 + 40)) mousedown 1
sleep 0.05
xdotool mousemove $((x2 + 100)) $((y2 + 140))
sleep 0.05
xdotool mouseup 1
wait_for_place $((x2 - 50)) $((y2 + 100)) "title drag from $x2,$y2"
x3=$((x2 - 50)) y3=$((y2 + 100))

# --- "X": the controls go, the program ends about two seconds later, no file left ---
xdotool mousemove $((x3 + 350)) $((y3 + 42)) click 1
clicked=$(date +%s.%N)
bars_gone() { [ "$(pixel $((x3 + 16)) $((y3 + 33)))" != "255 255 255" ]; }
wait_until 1.5 "the bars to go after X" bars_gone
wait_for_exit 5 || fail "no exit after X"
expect_clean_exit
took=$(echo "$(date +%s.%N) - $clicked" | bc)
echo "ended $took s after X"
(( $(echo "$took > 1.8 && $took < 3.0" | bc) )) || fail "exit after $took s"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind: $(ls -A "$TMPDIR")"

# --- Alt+F4 without a window manager ends the program at once ---
start_program
wait_for_reveal
focus_window
xdotool key alt+F4
wait_for_exit 1 || fail "Alt+F4 did not end the program"
expect_clean_exit

# --- the end of the session (SIGTERM) ends the program quietly ---
start_program
wait_for_viewable
kill -TERM "$PROGRAM_PID"
wait_for_exit 2 || fail "SIGTERM did not end the program"
expect_clean_exit
echo "PASS"
