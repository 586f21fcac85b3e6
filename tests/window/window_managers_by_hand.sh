#!/usr/bin/env bash
# Run by hand, not by CI yet: in some runs it hangs (cause not found). Usage:
#   EVENT_PRINTER=build/tests/onirka_event_printer \
#     bash tests/window/run_under_xvfb.sh tests/window/window_managers_by_hand.sh build/onirka
# Under window managers users run: ten starts in a row under fluxbox and under openbox each show
# the revealed window and end cleanly; Alt+F4 that closes another window leaves ours open.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

for wm in fluxbox openbox; do
  command -v "$wm" >/dev/null || fail "missing $wm (run scripts/setup.sh)"
  start_private_server -screen 0 1024x768x24
  HOME="$WORK/home-$wm" && mkdir -p "$HOME" && export HOME
  "$wm" >"$WORK/$wm.log" 2>&1 &
  manager=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  for round in $(seq 10); do
    start_program
    sleep 3
    # The reveal comes three seconds after the start; a loaded machine may take longer.
    revealed=no
    for _ in $(seq 25); do
      kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$wm, start $round: ended: $(cat "$WORK/stderr")"
      read -r x y w h < <(window_geometry)
      if [ "$(pixel $((x + 16)) $((y + 33)))" = "255 255 255" ]; then
        revealed=yes
        break
      fi
      sleep 0.2
    done
    [ "$w" = 384 ] && [ "$h" = 308 ] || fail "$wm, start $round: size ${w}x${h}"
    [ "$revealed" = yes ] || { screenshot "$wm-$round"; fail "$wm, start $round: controls not revealed at $x,$y"; }
    kill -TERM "$PROGRAM_PID"
    wait_for_exit 5 || { stop_program; fail "$wm, start $round: SIGTERM did not end it"; }
    expect_clean_exit
  done

  if [ "$wm" = openbox ]; then
    # Another program's window takes the focus and is closed with Alt+F4: ours receives the
    # focus next, with Alt still held, and must stay open.
    start_program
    sleep 3.3
    "$EVENT_PRINTER" >"$WORK/other" 2>&1 &
    other=$!
    otherwin=""
    for _ in $(seq 50); do
      otherwin=$(xdotool search --limit 1 --name "event printer" 2>/dev/null | head -n1 || true)
      [ -n "$otherwin" ] && break
      sleep 0.1
    done
    # Bounded: --sync waits for as long as the manager takes to activate it.
    timeout 5 xdotool windowactivate --sync "$otherwin" 2>/dev/null ||
      timeout 5 xdotool windowfocus --sync "$otherwin" 2>/dev/null || true
    sleep 0.3
    [ -n "$otherwin" ] || fail "openbox: the other window did not appear"
    xdotool key --delay 200 alt+F4
    for _ in $(seq 50); do
      kill -0 "$other" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$other" 2>/dev/null && fail "openbox: Alt+F4 did not close the other window"
    sleep 1
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "openbox: Alt+F4 on another window closed Onirka too"
    kill -TERM "$PROGRAM_PID"
    wait_for_exit 5 || { stop_program; fail "openbox: SIGTERM did not end it"; }
    expect_clean_exit
  fi
  kill "$manager" 2>/dev/null || true
  wait "$manager" 2>/dev/null || true
done
echo "PASS"
