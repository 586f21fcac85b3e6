#!/usr/bin/env bash
# Under a light window manager: the window stays borderless, "_" iconifies it, and a close
# request from the manager while minimised ends the program.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_window_manager openbox
trap stop_window_manager EXIT
start_program
wait_for_reveal
read -r x y w h < <(window_geometry)
[ "$w" = 384 ] && [ "$h" = 308 ] || fail "size ${w}x${h}"
frame=$(xprop -id "$WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | sed 's/.*= //')
case "$frame" in ""|*"0, 0, 0, 0"*) ;; *) fail "the manager added a frame: $frame" ;; esac

xdotool mousemove $((x + 323)) $((y + 42)) click 1
iconic() { xprop -id "$WINDOW" WM_STATE | grep -q Iconic; }
wait_until 5 "the window to be iconified" iconic
kill -0 "$PROGRAM_PID" || fail "program ended on minimise"

xdotool windowclose "$WINDOW" 2>/dev/null || wmctrl -ic "$WINDOW" 2>/dev/null || xdotool windowkill "$WINDOW"
wait_for_exit 2 || fail "close request while minimised did not end the program"
echo "PASS"
