#!/usr/bin/env bash
# Under window managers users run: ten starts in a row under fluxbox and under openbox each show
# the revealed window and end cleanly; Alt+F4 that closes another window leaves ours open.
# Every wait here is bounded: what does not happen in time fails with its reason.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Starts the window manager $1 on the current display and waits until it has taken the screen.
start_window_manager() {
  command -v "$1" >/dev/null || fail "missing $1 (run scripts/setup.sh)"
  "$1" >"$WORK/$1.log" 2>&1 &
  MANAGER=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$MANAGER" 2>/dev/null || fail "$1 ended at its start: $(cat "$WORK/$1.log")"
    sleep 0.1
  done
  fail "$1 did not take the screen within 10 s: $(cat "$WORK/$1.log")"
}

# fluxbox shuts down from inside its SIGTERM handler with Xlib calls, which deadlock when the
# signal lands while it waits for a reply of its own (as it often does just after a window has
# gone, redrawing its toolbar). The manager's server is private to this test, so nothing is lost
# by killing it.
stop_window_manager() {
  kill -KILL "$MANAGER" 2>/dev/null || true
  wait "$MANAGER" 2>/dev/null || true
}

# Waits for the reveal, three seconds after the start (a loaded machine may take longer), and
# checks the window's size. $1 names the case.
expect_revealed() {
  local x y w h
  sleep 2.8
  for _ in $(seq 40); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$1: ended: $(cat "$WORK/stderr")"
    read -r x y w h < <(window_geometry)
    if [ "$(pixel $((x + 16)) $((y + 33)))" = "255 255 255" ]; then
      [ "$w" = 384 ] && [ "$h" = 308 ] || fail "$1: size ${w}x${h}"
      return 0
    fi
    sleep 0.1
  done
  screenshot "$1"
  fail "$1: controls not revealed at $x,$y $(elapsed) s after the window appeared"
}

# SIGTERM ends the program cleanly. $1 names the case.
expect_clean_stop() {
  kill -TERM "$PROGRAM_PID"
  wait_for_exit 5 || { stop_program || true; fail "$1: SIGTERM did not end it"; }
  expect_clean_exit
}

for wm in fluxbox openbox; do
  start_private_server -screen 0 1024x768x24
  HOME="$WORK/home-$wm" && mkdir -p "$HOME" && export HOME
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
    for _ in $(seq 50); do
      otherwin=$(timeout 5 xdotool search --limit 1 --name "event printer" 2>/dev/null | head -n1 || true)
      [ -n "$otherwin" ] && break
      sleep 0.1
    done
    [ -n "$otherwin" ] || fail "openbox: the other window did not appear"
    # Bounded: --sync waits for as long as the manager takes to activate it.
    timeout 5 xdotool windowactivate --sync "$otherwin" 2>/dev/null ||
      timeout 5 xdotool windowfocus --sync "$otherwin" 2>/dev/null || true
    sleep 0.3
    timeout 10 xdotool key --delay 200 alt+F4 || fail "openbox: xdotool could not press Alt+F4"
    for _ in $(seq 50); do
      kill -0 "$other" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$other" 2>/dev/null; then
      kill "$other" 2>/dev/null || true
      fail "openbox: Alt+F4 did not close the other window"
    fi
    sleep 1
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "openbox: Alt+F4 on another window closed Onirka too"
    expect_clean_stop "openbox, Alt+F4"
  fi
  stop_window_manager
done
echo "PASS"
