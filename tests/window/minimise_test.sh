#!/usr/bin/env bash
# Under a light window manager: the window stays borderless, "_" iconifies it, and a close
# request from the manager while minimised ends the program.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
sleep 1
start_program
sleep 3.5
read -r x y w h < <(window_geometry)
[ "$w" = 384 ] && [ "$h" = 308 ] || fail "size ${w}x${h}"
frame=$(xprop -id "$WINDOW" _NET_FRAME_EXTENTS 2>/dev/null | sed 's/.*= //')
case "$frame" in ""|*"0, 0, 0, 0"*) ;; *) fail "the manager added a frame: $frame" ;; esac

xdotool mousemove $((x + 323)) $((y + 42)) click 1
sleep 0.8
xprop -id "$WINDOW" WM_STATE | grep -q Iconic || fail "not iconified"
kill -0 "$PROGRAM_PID" || fail "program ended on minimise"

xdotool windowclose "$WINDOW" 2>/dev/null || wmctrl -ic "$WINDOW" 2>/dev/null || xdotool windowkill "$WINDOW"
wait_for_exit 2 || fail "close request while minimised did not end the program"
echo "PASS"
