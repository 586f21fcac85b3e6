#!/usr/bin/env bash
# An accessibility bus that does not answer holds up nothing: with a screen reader on and the
# bus's daemon stopped, the window reveals, answers its window manager's pings and ends at once
# when asked; once the daemon goes on again, the screen-reader support starts on that bus.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
for tool in dbus-run-session dbus-send pgrep /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || fail "missing $tool (run scripts/setup.sh)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "missing python3-pyatspi (run scripts/setup.sh)"
rerun_on_private_session_bus

GSETTINGS_BACKEND=memory start_accessibility_bus
set_status IsEnabled true
# The accessibility bus's own daemon, which the launcher started for it.
DAEMON=""
for _ in $(seq 50); do
  DAEMON=$(pgrep -P "$ACCESSIBILITY_BUS" -x dbus-daemon || true)
  [ -n "$DAEMON" ] && break
  sleep 0.1
done
[ -n "$DAEMON" ] || fail "the accessibility bus has no daemon of its own"
trap 'kill -CONT "$DAEMON" 2>/dev/null || true; kill "$ACCESSIBILITY_BUS" 2>/dev/null || true' EXIT
kill -STOP "$DAEMON"

# The revealed window, within the splash's 3 s and some.
wait_for_reveal() {
  for _ in $(seq 160); do
    [ "$(pixel $((320 + 16)) $((230 + 33)))" = "255 255 255" ] && break
    sleep 0.05
  done
  expect_revealed_bars "$1: "
}

# --- the daemon stopped all the while ---
start_program
wait_for_reveal "a hung bus"
/usr/bin/python3 "$(dirname "$0")/wm_ping.py" "$WINDOW" 2 || fail "a hung bus: no answer to a ping"
[ -z "$(mapped)" ] || fail "a hung bus: loaded $(mapped) before the bus answered"
expect_quick_clean_stop "a hung bus"

# --- the daemon goes on once the window is up: the support starts on the bus, and is read ---
start_program
wait_for_reveal "a bus that comes back"
kill -CONT "$DAEMON"
# The checks come less often the longer the bus kept silent, the first ones within seconds.
expect_loaded "a bus that comes back" 20
on_accessibility_bus || fail "a bus that comes back: the window cannot be read"
/usr/bin/python3 "$(dirname "$0")/wm_ping.py" "$WINDOW" 2 || fail "no answer to a ping"
expect_quick_clean_stop "a bus that comes back"
echo "PASS"
