#!/usr/bin/env bash
# The program with a real screen reader (Orca), driven by keys as a blind user would: what the
# screen reader says is taken from its debug record of speech, so no speech server is needed.
# Run by hand, not by CI (it needs Orca, which runs once a user, so two runs at a time or a
# user's own screen reader get in its way): tests/window/run_under_xvfb.sh
# tests/window/screen_reader_by_hand.sh build/onirka, with orca installed (apt-get install orca).
# Typing "kot" is echoed key by key and the found symbol follows within a second; Tab to the
# description and reading all of it speaks the meaning.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca.sh"
for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher orca; do
  command -v "$tool" >/dev/null || fail "missing $tool (apt-get install orca at-spi2-core dbus)"
done
# Orca allows one instance a user: a developer's own screen reader is left alone.
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "SKIP: a screen reader already runs for this user"
  exit 77
fi

if [ -z "${ONIRKA_ON_SESSION_BUS:-}" ]; then
  exec env ONIRKA_ON_SESSION_BUS=1 dbus-run-session -- bash "$0" 2> >(grep -v '^dbus-daemon' >&2)
fi

prepare_orca

# The accessibility service with settings in memory: what Orca or this run turns on stays out of
# the user's settings.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/bus.log" 2>&1 &
launcher=$!
cleanup() {
  stop_orca
  kill "$launcher" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.1
done
# As a desktop does when its screen reader is turned on; the program waits for this.
dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled \
  variant:boolean:true >/dev/null

start_program
focus_window
start_orca
# The splash ends while Orca starts: it hears the window and the field.
wait_for_speech "Szukaj: entry" 20 >/dev/null
sleep 1
xdotool type --delay 150 kot
wait_for_speech "KOT" 5 "$(now)" >/dev/null
# Each key echoed, in order, and the symbol found within a second of the last.
echoes=$(said | awk '$2 ~ /^[kot]$/ { printf "%s", $2 }')
[ "$echoes" = kot ] || fail "the keys were echoed as '$echoes'"
late=$(said | awk '$2 == "t" { t = $1 } $2 == "KOT" && t { printf "%.2f", $1 - t; exit }')
[ "$(echo "$late < 1" | bc)" = 1 ] || fail "KOT was said ${late}s after the last key"

# Tab to the list (a table of one column, whose rows Orca counts in one call), Tab to the pane,
# and read all: Orca key (Caps Lock) and semicolon.
xdotool key Tab
wait_for_speech "table with 2832 rows" 5 >/dev/null
xdotool key Tab
wait_for_speech "Opis: read only text" 10 >/dev/null
sleep 0.5
xdotool keydown Caps_Lock key semicolon keyup Caps_Lock
wait_for_speech "czarny - zdrada lub nieszczęście" 10 >/dev/null
said | grep -B1 "czarny - zdrada lub nieszczęście" | head -n1 | grep -q " OPIS: KOT$" ||
  fail "read all did not start from the top of the description: $(said | tail -n 3 | cut -c1-80)"
[ -s "$WORK/stderr" ] && fail "stderr: $(cat "$WORK/stderr")"
kill -0 "$PROGRAM_PID" || fail "the program ended"
stop_program
# What was said, for the one who ran it.
said | cut -c1-120 | sed 's/^/  said: /'
echo "PASS"
