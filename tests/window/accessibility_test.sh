#!/usr/bin/env bash
# A screen reader's view of the window: the program on a private session bus with the
# accessibility bus running, read through AT-SPI.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || fail "missing $tool (run scripts/setup.sh)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "missing python3-pyatspi (run scripts/setup.sh)"

if [ -z "${ONIRKA_ON_SESSION_BUS:-}" ]; then
  # The session bus logs every service it starts; that is not the program's output. The
  # accessibility service keeps its settings in memory, so neither the machine's settings nor
  # this test's change the other.
  exec env ONIRKA_ON_SESSION_BUS=1 GSETTINGS_BACKEND=memory dbus-run-session -- bash "$0" \
    2> >(grep -v '^dbus-daemon' >&2)
fi

start_accessibility_bus
# A screen reader is running: the program loads its support only when the service says so.
dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null

check() { /usr/bin/python3 "$(dirname "$0")/accessibility_check.py" "$1"; }

# Runs a phase that listens, and once it does, the keys given.
while_listening() {
  local phase=$1
  shift
  check "$phase" >"$WORK/$phase.log" &
  local listener=$!
  for _ in $(seq 100); do
    grep -q listening "$WORK/$phase.log" && break
    sleep 0.05
  done
  "$@"
  wait "$listener" || fail "$phase: $(grep -v listening "$WORK/$phase.log")"
}

# A start that fails says why in a box a screen reader reads, from the moment it shows.
failed_start() { TMPDIR="$WORK/no-such-directory" start_program; }
while_listening alert failed_start
stop_program

check reveal >"$WORK/reveal.log" &
revealing=$!
start_program
focus_window
check splash
wait "$revealing" || fail "$(grep -v listening "$WORK/reveal.log")"
focus_window
# The keyboard's own codes for what is typed, which a screen reader hears with each key.
KEY_CODES=$(xmodmap -pke | awk '$4 == "k" || $4 == "o" || $4 == "t" {print $4 "=" $2}' | tr '\n' ' ')
export KEY_CODES
while_listening events xdotool type --delay 80 "kot"
check search
check reading
check items
check hostile
kill -0 "$PROGRAM_PID" || fail "hostile calls ended the program"
while_listening menu xdotool key shift+F10
xdotool key Escape
check menuend
while_listening caret xdotool key --delay 100 Down Up Right ctrl+Right End Home
while_listening select xdotool key End shift+Home
check close
# The closing pause ends the program on its own.
wait_for_exit 5 || fail "the program did not end after the closing pause"
expect_clean_exit
echo "PASS"
