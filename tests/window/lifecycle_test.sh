#!/usr/bin/env bash
# The window's life on a real X server without a window manager: the reveal about three
# seconds after start, dragging by the picture and the title bar, "X" and Alt+F4.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# --- reveal and drag ---
start_program
read -r x0 y0 _ _ < <(window_geometry)
sleep 0.3
# During the splash the title bar's place is picture; a drag there moves the window.
xdotool mousemove $((x0 + 150)) $((y0 + 40)) mousedown 1
sleep 0.1
xdotool mousemove $((x0 + 170)) $((y0 + 50))
sleep 0.1
xdotool mousemove $((x0 + 190)) $((y0 + 60)) mouseup 1
sleep 0.3
read -r x1 y1 _ _ < <(window_geometry)
[ "$x1" = $((x0 + 40)) ] && [ "$y1" = $((y0 + 20)) ] || fail "splash drag: $x0,$y0 -> $x1,$y1"

# The reveal comes about three seconds after the start.
revealed=""
for _ in $(seq 80); do
  [ "$(pixel $((x1 + 16)) $((y1 + 33)))" = "255 255 255" ] && { revealed=$(elapsed); break; }
  sleep 0.05
done
[ -n "$revealed" ] || fail "no reveal"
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
sleep 0.4
read -r x2 y2 _ _ < <(window_geometry)
[ "$x2" = $((x1 + 20)) ] && [ "$y2" = $((y1 - 200)) ] || fail "picture drag: $x1,$y1 -> $x2,$y2"

# The title bar drags after the reveal.
xdotool mousemove $((x2 + 150)) $((y2 + 40)) mousedown 1
sleep 0.05
xdotool mousemove $((x2 + 100)) $((y2 + 140))
sleep 0.05
xdotool mouseup 1
sleep 0.4
read -r x3 y3 _ _ < <(window_geometry)
[ "$x3" = $((x2 - 50)) ] && [ "$y3" = $((y2 + 100)) ] || fail "title drag: $x2,$y2 -> $x3,$y3"

# --- "X": the controls go, the program ends about two seconds later, no file left ---
xdotool mousemove $((x3 + 350)) $((y3 + 42)) click 1
clicked=$(date +%s.%N)
sleep 0.3
[ "$(pixel $((x3 + 16)) $((y3 + 33)))" != "255 255 255" ] || fail "bars still shown after X"
wait_for_exit 5 || fail "no exit after X"
expect_clean_exit
took=$(echo "$(date +%s.%N) - $clicked" | bc)
echo "ended $took s after X"
(( $(echo "$took > 1.8 && $took < 3.0" | bc) )) || fail "exit after $took s"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind: $(ls -A "$TMPDIR")"

# --- Alt+F4 without a window manager ends the program at once ---
start_program
sleep 3.5
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key alt+F4
wait_for_exit 1 || fail "Alt+F4 did not end the program"
expect_clean_exit

# --- the end of the session (SIGTERM) ends the program quietly ---
start_program
sleep 1
kill -TERM "$PROGRAM_PID"
wait_for_exit 2 || fail "SIGTERM did not end the program"
expect_clean_exit
echo "PASS"
