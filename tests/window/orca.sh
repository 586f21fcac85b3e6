# Orca, the screen reader, for the real-window scripts: a home and settings of its own, its debug
# record as what it says ("<seconds of the day> <text>", one utterance a line), and waits for
# what it says, each bounded. Sourced after lib.sh, on a session bus of the script's own.

# A home of its own: Orca's settings (the laptop layout, whose Orca key is Caps Lock) and nothing
# of the user's. No speech server: Orca records what it would say all the same, and an address
# that cannot be reached keeps it from starting the system's.
prepare_orca() {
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
  SPOKEN="$WORK/orca.debug"
  ORCA_PID=""
}

# Orca writes its record through a block buffer that it flushes only when full: the last
# utterances stay unwritten for as long as Orca says nothing more, and a wait for them never
# ends. Its record is opened line-buffered.
start_orca() {
  local line_buffered='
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
  /usr/bin/python3 -c "$line_buffered" "$(command -v orca)" -u "$WORK/prefs" \
    --debug-file "$SPOKEN" >"$WORK/orca.log" 2>&1 &
  ORCA_PID=$!
}

# Gone for good before the next run looks for a screen reader of this user.
stop_orca() {
  [ -n "$ORCA_PID" ] || return 0
  kill "$ORCA_PID" 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$ORCA_PID" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$ORCA_PID" 2>/dev/null || true
  wait "$ORCA_PID" 2>/dev/null || true
  ORCA_PID=""
}

# What Orca said, one utterance a line: "<seconds> <text>". An utterance is recorded with its
# voice after it, except those of reading all, which are recorded bare and may run on over
# several lines (only their first is taken).
said() {
  [ -f "$SPOKEN" ] || return 0
  sed -n "s/^\([0-9:.]*\) - SPEECH OUTPUT: '\(.*\)$/\1 \2/p" "$SPOKEN" 2>/dev/null |
    sed "s/' *{.*}$//; s/'$//" |
    awk '{ split($1, t, ":"); $1 = t[1] * 3600 + t[2] * 60 + t[3]; print }'
}

# Now, in the seconds of the day Orca's record uses.
now() { date +%H:%M:%S.%N | awk -F: '{ printf "%.3f\n", $1 * 3600 + $2 * 60 + $3 }'; }

# Waits up to $2 seconds for an utterance made after the time $3 (default: any) whose text holds
# the fixed string $1; prints its time. Fails with what Orca said otherwise.
wait_for_speech() {
  local text=$1 limit=$2 after=${3:-0} at
  for _ in $(seq $((limit * 20))); do
    at=$(said | awk -v after="$after" -v text="$text" \
      '$1 >= after - 0.05 && index(substr($0, index($0, " ") + 1), text) { print $1; exit }')
    [ -n "$at" ] && { echo "$at"; return 0; }
    sleep 0.05
  done
  echo "FAIL: Orca never said '$text' after $after; it said: $(said |
    awk -v after="$after" '$1 >= after - 0.05' | cut -c1-100 | tr '\n' '|')" >&2
  return 1
}
