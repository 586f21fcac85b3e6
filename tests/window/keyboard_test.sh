#!/usr/bin/env bash
# What real keys, a Polish layout, AltGr, a dead key, Compose and the mouse become through the
# X11 backend: a window of the backend prints each event it delivers.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

command -v setxkbmap >/dev/null || fail "missing setxkbmap (run scripts/setup.sh)"
setxkbmap pl
"$EVENT_PRINTER" >"$WORK/events" 2>"$WORK/stderr" &
PROGRAM_PID=$!
trap 'stop_program' EXIT
printer_window() {
  program_running
  WINDOW=$(timeout 5 xdotool search --limit 1 --name "event printer" 2>/dev/null | head -n1 || true)
  [ -n "$WINDOW" ] && viewable
}
wait_until 5 "the event printer's window" printer_window
focus_window

# The events printed since line $1 include a line like each pattern that follows.
printed() {
  local from=$1 pattern
  shift
  tail -n +"$((from + 1))" "$WORK/events" >"$WORK/new"
  WAIT_SAW=$(tr '\n' '|' <"$WORK/new")
  for pattern in "$@"; do
    grep -qE "$pattern" "$WORK/new" || return 1
  done
}

# Sends keys, then waits until the new events include each expected line (as a pattern).
expect_after() {
  local what=$1 keys=$2
  shift 2
  local before
  before=$(wc -l <"$WORK/events")
  # shellcheck disable=SC2086
  xdotool key --delay 40 $keys
  wait_until 5 "$what: lines like $*" printed "$before" "$@"
}

# The keyboard's own code for a keysym, as the layout maps it.
code_of() { xmodmap -pke | awk -v s="$1" '$4 == s && !found {print $2; found = 1}'; }
a_code=$(code_of a)
return_code=$(code_of Return)
[ -n "$a_code" ] && [ -n "$return_code" ] || fail "no key codes for a and Return in the map"

# what | keys | expected lines
expect_after "a letter" "a" "^KeyDown key=65 keysym=0x61 keycode=$a_code name=a .*text=a$" \
  "^Text .*text=a$" "^KeyUp key=65 keysym=0x61 keycode=$a_code "
expect_after "a capital" "shift+a" "^KeyDown key=65 keysym=0x41 .*shift=1 " "^Text .*text=A$"
expect_after "AltGr letter" "ISO_Level3_Shift+a" \
  "^KeyDown key=65 keysym=0x1b1 keycode=$a_code name=aogonek .*text=ą$" "^Text .*text=ą$"
expect_after "AltGr capital" "ISO_Level3_Shift+shift+z" "^Text .*text=Ż$"
expect_after "digits" "3" "^KeyDown key=51 " "^Text .*text=3$"
expect_after "Return" "Return" "^KeyDown key=13 keysym=0xff0d keycode=$return_code name=Return " \
  "^KeyUp key=13 keysym=0xff0d keycode=$return_code "
expect_after "BackSpace" "BackSpace" "^KeyDown key=8 "
expect_after "arrows" "Left Down" "^KeyDown key=37 " "^KeyDown key=40 "
expect_after "keypad with number lock off" "KP_Home" "^KeyDown key=36 "
# Its release comes after any text the press would have made.
expect_after "Ctrl types no text" "ctrl+c" "^KeyDown key=67 .*shift=4 " "^KeyUp key=67 "
grep -q "^Text .*text=c$" "$WORK/new" && fail "Ctrl+C typed a c"
expect_after "a dead key" "dead_acute e" "^Text .*text=é$"
expect_after "Compose" "Multi_key period z" "^Text .*text=ż$"
# A key code with no keysym at all: its press and release still arrive. The map lists it as
# "keycode  93 =" (xdotool takes a number of one digit for the digit key, more for a code).
spare=$(xmodmap -pke | awk 'NF == 3 && $2 >= 10 && !found {print $2; found = 1}')
[ -n "$spare" ] || fail "the layout maps every key code; none is left to test an unmapped key"
expect_after "an unmapped key code's release" "$spare" "^KeyUp key=0 "
# Its code is all a screen reader could know it by.
grep -q "^KeyDown key=0 keysym=0x0 keycode=$spare " "$WORK/new" ||
  fail "an unmapped key lost its code: $(cat "$WORK/new")"

# --- the mouse, at the place it is in the window, also after another program moved it ---
# Runs an xdotool command, then checks the new events include a line like the pattern.
expect_mouse() {
  local what=$1 pattern=$2 before
  shift 2
  before=$(wc -l <"$WORK/events")
  xdotool "$@"
  wait_until 5 "$what: a line like $pattern" printed "$before" "$pattern"
}
read -r x y _ _ < <(window_geometry)
expect_mouse "a click" "^MouseDown .* x=10 y=20 button=0" mousemove $((x + 10)) $((y + 20)) click 1
xdotool windowmove "$WINDOW" $((x + 137)) $((y + 51))
wait_for_place $((x + 137)) $((y + 51)) "moved by another program"
read -r x y _ _ < <(window_geometry)
expect_mouse "a click after a move" "^MouseDown .* x=30 y=40 button=1" \
  mousemove $((x + 30)) $((y + 40)) click 3
expect_mouse "wheel up" "^Wheel .* x=30 y=40 .*wheel=1 " click 4
expect_mouse "wheel down" "^Wheel .*wheel=-1 " click 5

# --- without a window manager, Alt+F4 is the close command ---
xdotool key alt+F4
wait_for_exit 5 || fail "Alt+F4 did not close"
tail -n 1 "$WORK/events" | grep -q "^CloseRequest" || fail "last event: $(tail -n 1 "$WORK/events")"
[ -s "$WORK/stderr" ] && fail "stderr: $(cat "$WORK/stderr")"
trap - EXIT
echo "PASS"
