#!/usr/bin/env bash
# Under window managers users run: ten starts in a row under fluxbox and under openbox each show
# the revealed window and end cleanly; Alt+F4 that closes another window leaves ours open.
# Every wait here is bounded: what does not happen in time fails with its reason.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Waits for the reveal and checks the window's size. $1 names the case.
expect_revealed() {
  local w h
  wait_for_reveal "$1"
  read -r _ _ w h < <(window_geometry)
  [ "$w" = 384 ] && [ "$h" = 308 ] || fail "$1: size ${w}x${h}"
}

# SIGTERM ends the program cleanly. $1 names the case.
expect_clean_stop() {
  kill -TERM "$PROGRAM_PID"
  wait_for_exit 5 || { stop_program || true; fail "$1: SIGTERM did not end it"; }
  expect_clean_exit
}

for wm in fluxbox openbox; do
  start_private_server -screen 0 1024x768x24
  start_window_manager "$wm"
  for round in $(seq 10); do
    start_program
    expect_revealed "$wm, start $round"
    expect_clean_stop "$wm, start $round"
  done

  if [ "$wm" = openbox ]; then
    # Another program's window takes the focus and is closed with Alt+F4: ours receives the
    # focus next, with Alt still held, and must stay open.
    start_program
    expect_revealed "openbox, Alt+F4"
    "$EVENT_PRINTER" >"$WORK/other" 2>&1 &
    other=$!
    otherwin=""
    other_window() {
      otherwin=$(timeout 5 xdotool search --limit 1 --name "event printer" 2>/dev/null | head -n1 || true)
      [ -n "$otherwin" ] && viewable "$otherwin"
    }
    wait_until 5 "openbox: the other window" other_window
    # Alt+F4 closes the window the manager takes as the active one, which it learns a moment
    # after the server's focus has moved.
    active() {
      WAIT_SAW=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed 's/.*# //')
      [ "$WAIT_SAW" = "$(printf '0x%x' "$1")" ]
    }
    timeout 5 xdotool windowactivate "$otherwin" 2>/dev/null || true
    focus_window "$otherwin"
    wait_until 5 "openbox: the other window to be the active one" active "$otherwin"
    timeout 10 xdotool key --delay 200 alt+F4 || fail "openbox: xdotool could not press Alt+F4"
    if ! poll_until 5 gone "$other"; then
      kill "$other" 2>/dev/null || true
      fail "openbox: Alt+F4 did not close the other window"
    fi
    # Ours gets the focus next and then the keys still held; once it has handled them it is
    # still there.
    wait_until 5 "openbox: the focus back on Onirka" focused "$WINDOW"
    /usr/bin/python3 "$(dirname "$0")/wm_ping.py" "$WINDOW" 5 && kill -0 "$PROGRAM_PID" 2>/dev/null ||
      fail "openbox: Alt+F4 on another window closed Onirka too"
    expect_clean_stop "openbox, Alt+F4"
  fi
  stop_window_manager
done
echo "PASS"
