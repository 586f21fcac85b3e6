#!/usr/bin/env bash
# The real program on a real X server: a borderless window centred on the screen, titled
# "Onirka", the picture alone at first, the bars after the reveal, and no temporary file left.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_program
read -r x y w h < <(window_geometry)
[ "$w" = 384 ] && [ "$h" = 308 ] || fail "window is ${w}x${h}"
[ "$x" = 320 ] && [ "$y" = 230 ] || fail "window at $x,$y, not centred"
[ "$(xdotool getwindowname "$WINDOW")" = "Onirka" ] || fail "title is not Onirka"
icons=$(xprop -id "$WINDOW" _NET_WM_ICON)
for size in 16 32 48 64; do
  grep -q "Icon ($size x $size)" <<<"$icons" || fail "no ${size}x$size icon"
done

# Splash: where the title bar's frame will be, the picture shows (neither the black of a window
# not drawn yet nor the bars' white), well before the reveal.
picture_shown() {
  WAIT_SAW=$(pixel $((320 + 16)) $((230 + 33)))
  [ "$WAIT_SAW" != "0 0 0" ] && [ "$WAIT_SAW" != "255 255 255" ]
}
wait_until 2 "the splash picture" picture_shown
ls "$TMPDIR" | grep -q . && fail "temporary files left: $(ls "$TMPDIR")"

# After the reveal: the white frame of the title bar and the black inside.
wait_for_reveal
screenshot revealed
stop_program
[ -s "$WORK/stderr" ] && fail "the program wrote to stderr: $(cat "$WORK/stderr")"

# Asked for its start-up milestones, the program names each once, in time order, and everything
# the form's creation does comes before the window is mapped. No font is loaded for the first
# frame, which shows no text.
ONIRKA_STARTUP_TRACE=1 start_program
# The last of them comes once the first frame has been shown.
wait_until 5 "the last start-up milestone" grep -q "startup first face loaded" "$WORK/stderr"
stop_program
milestones=$(awk '$2 == "startup" { name = $3; for (f = 4; f <= NF - 8; ++f) name = name " " $f
  print name "\t" $(NF - 7) }' "$WORK/stderr")
[ "$(cut -f1 <<<"$milestones" | sort | uniq -d)" = "" ] || fail "a milestone twice: $milestones"
cut -f2 <<<"$milestones" | sort -c -n || fail "milestones out of time order: $milestones"
# The place of a milestone in the order they came.
place() { cut -f1 <<<"$milestones" | grep -n -x -F "$1" | cut -d: -f1; }
before() {
  local a b
  a=$(place "$1")
  b=$(place "$2")
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ] || fail "'$1' is not before '$2': $milestones"
}
before "process start" "display ready"
before "display ready" "form built"
before "form built" "lists loaded"
before "lists loaded" "picture loaded"
before "picture loaded" "form created"
before "form created" "window mapped"
before "window mapped" "first frame presented"
before "picture decoded" "first frame presented"
before "first frame presented" "first face loaded"
echo "PASS"
