#!/usr/bin/env bash
# A good citizen of the desktop: a clear answer with no X server, no request to the compositor,
# side buttons that do nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# --- no X server: one line on stderr and a failure status at once, whatever driver is asked ---
nowhere=$(unused_display)
while read -r what env; do
  started=$(date +%s.%N)
  status=0
  timeout 5 env $env "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
  took=$(echo "$(date +%s.%N) - $started" | bc)
  [ "$status" != 0 ] && [ "$status" != 124 ] || fail "$what: status $status"
  (( $(echo "$took < 1.0" | bc) )) || fail "$what: took $took s"
  [ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "$what: stderr is not one line: $(cat "$WORK/stderr")"
  grep -q "X11" "$WORK/stderr" || fail "$what: the message does not say X11 is needed"
  echo "$what: $(cat "$WORK/stderr")"
done <<LIST
unset -u DISPLAY
nowhere DISPLAY=$nowhere
LIST

# --- no other process: nothing started, no bus daemon left, even where no session bus exists ---
env -u DBUS_SESSION_BUS_ADDRESS "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
# By the reveal the program has done all it does at its start.
wait_for_window
wait_for_reveal
children=$(pgrep -P "$PROGRAM_PID" || true)
[ -z "$children" ] || fail "the program started other processes: $(ps -o pid,cmd -p $children)"
stop_program
# A bus launched for us would have inherited our display.
for pid in $(pgrep -x 'dbus-daemon|dbus-launch' || true); do
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" &&
    fail "a D-Bus daemon was left running: $(ps -o pid,cmd -p "$pid")"
done

# --- the compositor is left alone ---
start_program
wait_for_reveal
read -r x y _ _ < <(window_geometry)
xprop -id "$WINDOW" _NET_WM_BYPASS_COMPOSITOR | grep -qE "not found|no such atom" ||
  fail "asked the compositor to step aside: $(xprop -id "$WINDOW" _NET_WM_BYPASS_COMPOSITOR)"

# --- a side button (8, "back") on "X" does nothing; the program keeps running ---
xdotool mousemove $((x + 350)) $((y + 42)) click 8
# Time is what is tested: "X" would have ended the program within its 2 s close.
sleep 2.5
kill -0 "$PROGRAM_PID" 2>/dev/null || fail "side button on X ended the program"
[ "$(pixel $((x + 16)) $((y + 33)))" = "255 255 255" ] || fail "side button on X hid the controls"

# --- moved by another program, the window still knows where the pointer is: "X" lights up ---
xdotool mousemove 5 5
focus_window
xdotool windowmove "$WINDOW" $((x - 100)) $((y + 60))
wait_for_place $((x - 100)) $((y + 60)) "windowmove"
mx=$((x - 100)) my=$((y + 60))
xdotool mousemove $((mx + 345)) $((my + 40))
lit() {
  WAIT_SAW=$(pixel $((mx + 341)) $((my + 36)))
  [ "$WAIT_SAW" = "128 128 128" ]
}
wait_until 5 "X lit under the pointer after an outside move" lit
stop_program
echo "PASS"
