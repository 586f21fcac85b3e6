#!/usr/bin/env bash
# The program with the screen reader itself (Orca), started before it as a blind user's is: what
# Orca says is taken from its debug record. A failed start's box is said before the reveal, and
# again once the reveal's own box is closed; the first key says the symbol it found; Tab onto
# the list is said at once; Down and Ctrl+Right in the description say the line and the word
# they reach. Skipped where Orca is not installed, or already runs for this user (one a user).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/orca.sh"
if ! command -v orca >/dev/null; then
  echo "SKIP: Orca is not installed (scripts/setup.sh test installs it)"
  exit 77
fi
for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || fail "missing $tool (run scripts/setup.sh)"
done
if pgrep -u "$(id -u)" -x orca >/dev/null; then
  echo "SKIP: a screen reader already runs for this user"
  exit 77
fi

if [ -z "${ONIRKA_ON_SESSION_BUS:-}" ]; then
  exec env ONIRKA_ON_SESSION_BUS=1 GSETTINGS_BACKEND=memory dbus-run-session -- bash "$0" \
    2> >(grep -v '^dbus-daemon' >&2)
fi

prepare_orca
start_accessibility_bus
trap 'stop_orca; kill $ACCESSIBILITY_BUS 2>/dev/null || true' EXIT
# As a desktop does when its screen reader is turned on.
dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled \
  variant:boolean:true >/dev/null
start_orca
wait_for_speech "Screen reader on" 20 >/dev/null
elapsed_since() { echo "$1 - $2" | bc; }

# A failed start: the box that says why is read as it shows, before the reveal at 3 s.
started=$(now)
TMPDIR="$WORK/no-such-directory" start_program
told=$(wait_for_speech "Cannot create file" 5 "$started")
late=$(elapsed_since "$told" "$started")
[ "$(echo "$late < 2.8" | bc)" = 1 ] || fail "the failed start's box was said ${late}s after the start"
wait_for_speech "alert" 1 "$started" >/dev/null
echo "the failed start's box said ${late}s after the start"
# The reveal's own box covers it; closed, the first is read again.
wait_for_speech "Cannot focus" 6 "$told" >/dev/null
closed=$(now)
xdotool key Return
wait_for_speech "Cannot create file" 3 "$closed" >/dev/null
xdotool key Return
wait_for_exit 1 || stop_program || true

# A start that works: the first key says the symbol it found.
started=$(now)
start_program
wait_for_speech "Szukaj: entry" 10 "$started" >/dev/null
focus_window
typed=$(now)
xdotool type k
wait_for_speech "KABARET" 3 "$typed" >/dev/null

# Tab onto the list: said with its count, without a walk over its items.
tabbed=$(now)
xdotool key Tab
told=$(wait_for_speech "2832" 5 "$tabbed")
echo "Tab onto the list said in $(elapsed_since "$told" "$tabbed")s"

# Into the description: Down says the next line, Ctrl+Right the word it reaches.
tabbed=$(now)
xdotool key Tab
wait_for_speech "Opis:" 5 "$tabbed" >/dev/null
second=$(/usr/bin/python3 "$(dirname "$0")/accessibility_check.py" line 1)
[ -n "$second" ] || fail "the description has no second line"
pressed=$(now)
xdotool key Down
wait_for_speech "$(echo "$second" | cut -c1-20)" 3 "$pressed" >/dev/null
word=$(echo "$second" | grep -o '[[:alnum:]ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]*' | head -n1)
pressed=$(now)
xdotool key ctrl+Right
wait_for_speech "$word" 3 "$pressed" >/dev/null

[ -s "$WORK/stderr" ] && fail "stderr: $(cat "$WORK/stderr")"
kill -0 "$PROGRAM_PID" || fail "the program ended"
stop_program
# What was said, for the one who reads the log.
said | cut -c1-120 | sed 's/^/  said: /'
echo "PASS"
