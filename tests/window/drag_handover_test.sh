#!/usr/bin/env bash
# The first drag after a start, a brisk one, under window managers of two kinds. One leaves the
# window where the program asks it to go (as a Wayland compositor's X server does) and offers
# _NET_WM_MOVERESIZE: the drag must go to it while the button is still held, with the place of
# the press, so that it moves the window all the way; it either answers a move with the
# window's unchanged place or says nothing at all. The other (openbox) follows the program's
# own moves, which must go on as without a window manager: a right-button drag that passes
# from the picture to the title bar moves the window by the pointer's way less the offset
# between the two (the program's own rule; a window manager's move would not know it).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Starts the window manager on a server of its own: "openbox", or the still one in the mode
# given (silent, answer), whose requests are then logged in MANAGER_LOG.
start_manager() {
  start_private_server -screen 0 1024x768x24
  if [ "$1" = openbox ]; then
    start_window_manager openbox
  else
    start_window_manager "$STILL_WINDOW_MANAGER" "$1"
  fi
}

# A drag with button $1 from ($2, $3) in the window, in $6 steps of $7 s that add up to
# ($4, $5); it fails unless the window moved by ($8, $9). $10 names the case. The pauses are the
# hand's pace, part of the case.
drag() {
  local button=$1 fx=$2 fy=$3 px=$4 py=$5 steps=$6 pause=$7 dx=$8 dy=$9 what=${10}
  local x0 y0 step
  read -r x0 y0 _ _ < <(window_geometry)
  xdotool mousemove $((x0 + fx)) $((y0 + fy)) mousedown "$button"
  for step in $(seq "$steps"); do
    sleep "$pause"
    xdotool mousemove $((x0 + fx + px * step / steps)) $((y0 + fy + py * step / steps))
  done
  sleep "$pause"
  xdotool mouseup "$button"
  wait_for_place $((x0 + dx)) $((y0 + dy)) "$what, moved by $dx,$dy from $x0,$y0"
  PRESS="$((x0 + fx)) $((y0 + fy))"
}

# The still manager got one request for this drag, while the button was held: a move (8) with
# button $1, from the press, asked by an application (1). $2 names the case.
expect_handed_over() {
  local requests
  requests=$(grep -c "^moveresize" "$MANAGER_LOG" || true)
  [ "$requests" = "$HANDED" ] || fail "$2: $requests requests to the window manager, expected $HANDED"
  tail -n1 "$MANAGER_LOG" | grep -qx "moveresize $PRESS 8 $1 1 held" ||
    fail "$2: request '$(tail -n1 "$MANAGER_LOG")', expected 'moveresize $PRESS 8 $1 1 held'"
}

# manager | button | from (window) | pointer's way | steps | pause | expected move | back again
# The right button has no capture: its drags keep to one control (the band above the title bar,
# the title bar) both ways, or the way back would leave the control before the window moved.
while read -r manager button fx fy px py steps pause dx dy back; do
  what="$manager, button $button from $fx,$fy by $px,$py in $steps steps of $pause s"
  start_manager "$manager"
  start_program
  wait_for_reveal "$what"
  HANDED=1
  drag "$button" "$fx" "$fy" "$px" "$py" "$steps" "$pause" "$dx" "$dy" "$what"
  [ "$manager" = openbox ] || expect_handed_over "$button" "$what"
  if [ "$back" = back ]; then
    # Later drags of the same run: where the manager has said it leaves the window be, at once.
    HANDED=2
    drag "$button" "$fx" "$fy" $((-px)) $((-py)) "$steps" "$pause" $((-dx)) $((-dy)) "$what, back"
    [ "$manager" = openbox ] || expect_handed_over "$button" "$what, back"
  fi
  stop_program
  stop_window_manager
  kill "$XVFB_PID" 2>/dev/null || true
done <<'CASES'
silent 1 5 5 100 60 10 0.03 100 60 back
silent 1 200 42 -90 80 10 0.03 -90 80 back
silent 3 150 15 100 10 10 0.03 100 10 back
answer 1 5 5 60 40 4 0.02 60 40 back
answer 3 200 42 60 0 4 0.02 60 0 back
openbox 1 5 5 100 60 10 0.03 100 60 back
openbox 3 5 5 95 37 1 0.03 78 3 -
CASES
echo "PASS"
