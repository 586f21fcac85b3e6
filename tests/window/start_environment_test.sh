#!/usr/bin/env bash
# What the environment hands the program at start: a font configuration with no font at all, with
# one odd font only or with a listed font that cannot be read, and a DISPLAY that holds an
# escape sequence.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

no_font_line="onirka: fontconfig finds no usable font, so the window shows no text"
mkdir -p "$WORK/fc-cache" "$WORK/one-font"

# A font configuration named $1 with the font directories that follow; prints its path.
font_config() {
  local name=$1 dirs="" dir
  shift
  for dir in "$@"; do dirs+="<dir>$dir</dir>"; done
  printf '<?xml version="1.0"?>\n<fontconfig>%s<cachedir>%s</cachedir></fontconfig>\n' \
    "$dirs" "$WORK/fc-cache" >"$WORK/$name.conf"
  echo "$WORK/$name.conf"
}

# The first box of a failed start (no temporary directory): how many pixels of its text area,
# right of the icon and above the button, differ from its background.
failed_start_text_pixels() {
  TMPDIR="$WORK/no-such-directory" "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  wait_for_error_boxes 384 1 "$1"
  local bx by bw bh
  read -r bx by bw bh < <(WINDOW=$BOX window_geometry)
  import -window root "$WORK/box.png"
  local background
  background=$(convert "$WORK/box.png" -crop "1x1+$((bx + bw - 3))+$((by + 3))" -depth 8 txt:- |
    grep -o '#[0-9A-F]\{6\}' | head -n1)
  TEXT_PIXELS=$(convert "$WORK/box.png" -crop "$((bw - 80))x$((bh - 60))+$((bx + 68))+$((by + 6))" \
    -depth 8 txt:- | grep -v '^#' | grep -vc "$background" || true)
  echo "$1: $TEXT_PIXELS pixels of text in the error box"
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail "$1: the program ended with its box open"
  kill -TERM "$PROGRAM_PID"
  wait_for_exit 5 || { kill -KILL "$PROGRAM_PID"; fail "$1: SIGTERM did not end the program"; }
}

# --- no font at all: one line says so, and the window opens and stays usable ---
export FONTCONFIG_FILE
FONTCONFIG_FILE=$(font_config no-font)
start_program
wait_for_reveal "no font"
focus_window
xdotool type kot
xdotool key Return
# Answering a ping, it has handled the keys before it and is still there.
/usr/bin/python3 "$(dirname "$0")/wm_ping.py" "$WINDOW" 5 && kill -0 "$PROGRAM_PID" 2>/dev/null ||
  fail "no font: the program ended while used"
kill -TERM "$PROGRAM_PID"
wait_for_exit 5 || { stop_program; fail "no font: SIGTERM did not end the program"; }
[ "$EXIT_STATUS" = 0 ] || fail "no font: exit status $EXIT_STATUS"
[ "$(cat "$WORK/stderr")" = "$no_font_line" ] ||
  fail "no font: stderr is not the one line: $(cat "$WORK/stderr")"

# Its error box still opens; it has nothing to write with.
failed_start_text_pixels "no font"
[ "$TEXT_PIXELS" = 0 ] || fail "no font: $TEXT_PIXELS pixels drawn where no text can be"
grep -qxF "$no_font_line" "$WORK/stderr" || fail "no font, failed start: the line is missing"

# --- whatever font there is writes the box's text, and nothing is said ---
mono=$(env -u FONTCONFIG_FILE fc-match -f '%{file}' 'DejaVu Sans Mono')
sans=$(env -u FONTCONFIG_FILE fc-match -f '%{file}' 'DejaVu Sans')
[ "$(env -u FONTCONFIG_FILE fc-query -f '%{family[0]}' "$mono")" = "DejaVu Sans Mono" ] ||
  fail "the fixture needs DejaVu Sans Mono, found $mono"
# One font, of a family nobody asks for.
cp "$mono" "$WORK/one-font/"
# The substitute is listed, but its file was emptied after fontconfig's cache was made: only
# the other font can be opened.
mkdir -p "$WORK/stale-font"
cp "$mono" "$sans" "$WORK/stale-font/"
FONTCONFIG_FILE=$(font_config stale-font "$WORK/stale-font")
fc-cache
: >"$WORK/stale-font/$(basename "$sans")"
[ "$(fc-match -f '%{file}' 'DejaVu Sans')" = "$WORK/stale-font/$(basename "$sans")" ] ||
  fail "the stale fixture: fontconfig no longer offers the emptied file"
for fonts in one-font stale-font; do
  FONTCONFIG_FILE=$(font_config "$fonts" "$WORK/$fonts")
  failed_start_text_pixels "$fonts"
  [ "$TEXT_PIXELS" -gt 50 ] || fail "$fonts: the box shows no text ($TEXT_PIXELS pixels)"
  if grep -qF "$no_font_line" "$WORK/stderr"; then fail "$fonts: said there was none"; fi
done
unset FONTCONFIG_FILE

# --- a DISPLAY holding an escape sequence is named with its control bytes as '?' ---
nowhere=$(unused_display)
status=0
DISPLAY="$nowhere"$'\e]2;owned\a\e[2J' timeout 5 "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" ||
  status=$?
[ "$status" = 1 ] || fail "escaped DISPLAY: status $status"
grep -qF "DISPLAY=$nowhere?]2;owned??[2J" "$WORK/stderr" ||
  fail "escaped DISPLAY: not shown with '?': $(cat -v "$WORK/stderr")"
if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$WORK/stderr"; then
  fail "escaped DISPLAY: control bytes reached the terminal: $(cat -v "$WORK/stderr")"
fi
echo "PASS"
