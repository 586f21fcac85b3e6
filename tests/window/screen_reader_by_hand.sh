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

# A home of its own: Orca's settings (the laptop layout, whose Orca key is Caps Lock) and
# nothing of the user's. No speech server: Orca records what it would say all the same, and an
# address that cannot be reached keeps it from starting the system's.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_RUNTIME_DIR="$WORK/run" SPEECHD_ADDRESS="unix_socket:$WORK/no-speech.sock"
mkdir -p "$HOME" "$WORK/prefs" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$WORK/prefs/user-settings.conf" <<'JSON'
{"general": {"keyboardLayout": 2, "orcaModifierKeys": ["Caps_Lock", "Shift_Lock"],
  "activeProfile": ["Default", "default"], "startingProfile": ["Default", "default"]},
 "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"], "keyboardLayout": 2,
  "orcaModifierKeys": ["Caps_Lock", "Shift_Lock"]}}}
JSON

# The accessibility service with settings in memory: what Orca or this run turns on stays out of
# the user's settings.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/bus.log" 2>&1 &
launcher=$!
orca_pid=""
cleanup() {
  # Gone for good before the next run looks for a screen reader of this user.
  if [ -n "$orca_pid" ]; then
    kill "$orca_pid" 2>/dev/null
    for _ in $(seq 20); do kill -0 "$orca_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$orca_pid" 2>/dev/null || true
    wait "$orca_pid" 2>/dev/null || true
  fi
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

spoken="$WORK/orca.debug"
# What Orca said, one utterance a line: "<seconds> <text>". An utterance is recorded with its
# voice after it, except those of reading all, which are recorded bare and may run on over
# several lines (only their first is taken).
said() {
  sed -n "s/^\([0-9:.]*\) - SPEECH OUTPUT: '\(.*\)$/\1 \2/p" "$spoken" 2>/dev/null |
    sed "s/' *{.*}$//; s/'$//" |
    awk '{ split($1, t, ":"); $1 = t[1] * 3600 + t[2] * 60 + t[3]; print }'
}
# Waits up to $2 seconds for an utterance that matches $1.
wait_for_speech() {
  for _ in $(seq $(($2 * 10))); do
    said | grep -q -- "$1" && return 0
    sleep 0.1
  done
  fail "Orca never said /$1/; it said: $(said | cut -c1-100 | tr '\n' '|')"
}

start_program
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
# Orca writes its record through a block buffer that it flushes only when full: the last
# utterances (often the field's, right after the splash) stay unwritten for as long as Orca
# says nothing more, and a wait for them never ends. Its record is opened line-buffered.
line_buffered_orca='
import builtins, runpy, sys
record = sys.argv[sys.argv.index("--debug-file") + 1]
plain_open = builtins.open
def record_open(file, mode="r", *args, **kwargs):
    if file == record and not args and "buffering" not in kwargs:
        kwargs["buffering"] = 1
    return plain_open(file, mode, *args, **kwargs)
builtins.open = record_open
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
'
/usr/bin/python3 -c "$line_buffered_orca" "$(command -v orca)" -u "$WORK/prefs" \
  --debug-file "$spoken" >"$WORK/orca.log" 2>&1 &
orca_pid=$!
# The splash ends while Orca starts: it hears the window and the field.
wait_for_speech "Szukaj: entry" 20
sleep 1
xdotool type --delay 150 kot
wait_for_speech "^[0-9.]* KOT$" 5
# Each key echoed, in order, and the symbol found within a second of the last.
echoes=$(said | awk '$2 ~ /^[kot]$/ { printf "%s", $2 }')
[ "$echoes" = kot ] || fail "the keys were echoed as '$echoes'"
late=$(said | awk '$2 == "t" { t = $1 } $2 == "KOT" && t { printf "%.2f", $1 - t; exit }')
[ "$(echo "$late < 1" | bc)" = 1 ] || fail "KOT was said ${late}s after the last key"

# Tab to the list (Orca counts its items itself, which takes it a while), Tab to the pane, and
# read all: Orca key (Caps Lock) and semicolon.
xdotool key Tab
wait_for_speech "List with 2832 items" 15
xdotool key Tab
wait_for_speech "Opis: read only text" 10
sleep 0.5
xdotool keydown Caps_Lock key semicolon keyup Caps_Lock
wait_for_speech "czarny - zdrada lub nieszczęście" 10
said | grep -B1 "czarny - zdrada lub nieszczęście" | head -n1 | grep -q " OPIS: KOT$" ||
  fail "read all did not start from the top of the description: $(said | tail -n 3 | cut -c1-80)"
[ -s "$WORK/stderr" ] && fail "stderr: $(cat "$WORK/stderr")"
kill -0 "$PROGRAM_PID" || fail "the program ended"
stop_program
# What was said, for the one who ran it.
said | cut -c1-120 | sed 's/^/  said: /'
echo "PASS"
