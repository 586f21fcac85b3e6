#!/usr/bin/env bash
# Text both ways through the real X clipboard and primary selection, and the field's context menu.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || fail "missing xclip (run scripts/setup.sh)"

start_program
read -r x y _ _ < <(window_geometry)
wait_for_reveal
focus_window
clip() { xclip -o -selection "$1" 2>/dev/null || true; }
# The selection $1 holds the text $2.
holds() {
  WAIT_SAW=$(clip "$1")
  [ "$WAIT_SAW" = "$2" ]
}
# The window that owns the selection $1 ("0" for none).
owner() { "$SELECTIONS_DRIVER" owner "$1" 2>/dev/null || true; }
# Another program has taken the selection $1 from the owner $2.
taken() { [ "$(owner "$1")" != 0 ] && [ "$(owner "$1")" != "$2" ]; }

# Typed text, selected and copied, reaches other programs in capitals.
xdotool type --delay 80 "kot"
xdotool key ctrl+a
wait_until 5 "the selection offered as the primary selection" holds primary KOT
xdotool key ctrl+c
wait_until 5 "Ctrl+C to copy KOT" holds clipboard KOT

# A request that names one of our own windows as the requestor is ignored: answering it would
# write the selection over that window's own properties, its title here.
title=$(xprop -id "$WINDOW" _NET_WM_NAME)
"$SELECTIONS_DRIVER" spoof primary "$WINDOW" _NET_WM_NAME
"$SELECTIONS_DRIVER" spoof primary 0 ONIRKA_SELECTION
caught_up
[ "$(xprop -id "$WINDOW" _NET_WM_NAME)" = "$title" ] ||
  fail "a request naming our window rewrote its title: $(xprop -id "$WINDOW" _NET_WM_NAME)"

# The description pane copies the entry shown: the symbol line, then its meaning.
xdotool key Tab Tab
wait_for_entry "OPIS: KOT"
clip clipboard >"$WORK/description"
[ "$(head -n1 "$WORK/description")" = "OPIS: KOT" ] || fail "the pane copied: $(head -n1 "$WORK/description")"
[ "$(wc -l <"$WORK/description")" -ge 1 ] && [ -n "$(sed -n 2p "$WORK/description")" ] ||
  fail "the meaning is missing from the copy"
grep -q $'\r' "$WORK/description" && fail "a CR went out with the text"

# Right click in the field opens the flat menu at the pointer; Escape closes it again.
fx=$((x + 200))
fy=$((y + 62))
menu_shown() {
  WAIT_SAW="$(pixel "$fx" "$fy") at the pointer, $(pixel $((fx + 2)) $((fy + 2))) inside"
  [ "$WAIT_SAW" = "255 255 255 at the pointer, 0 0 0 inside" ]
}
# The field lies under the menu's corner: its fill shows there again once the menu has gone.
menu_gone() { [ "$(pixel "$fx" "$fy")" != "255 255 255" ]; }
xdotool mousemove "$fx" "$fy" click 3
wait_until 5 "the menu, a white frame at the pointer and black inside" menu_shown
screenshot menu
xdotool key Escape
wait_until 5 "the menu to close on Escape" menu_gone

# A middle click pastes the primary selection of another program, and the list and the
# description follow it without a key.
xdotool key ctrl+a BackSpace
ours=$(owner primary)
printf 'pies' | xclip -selection primary -loops 1 &
paster=$!
wait_until 5 "xclip to take the primary selection" taken primary "$ours"
xdotool mousemove "$fx" "$fy" click 2
xdotool key Tab Tab
wait_for_entry "OPIS: PIES"
kill "$paster" 2>/dev/null || true

# The pane shows the entry $1 (a pattern) after the field took a paste ($2 names the case, $3 is
# the bound); the field is then emptied and left focused.
expect_pane_after_paste() {
  xdotool key Tab Tab
  wait_for_entry "$1" "$2" "${3:-5}"
  xdotool mousemove "$fx" "$fy" click 1
  xdotool key ctrl+a BackSpace
}

# 200,000 lines, 5 MB, from another program: the first line goes in, at once, and is searched.
xdotool mousemove "$fx" "$fy" click 1
xdotool key ctrl+a BackSpace
{ echo "żaba"; for _ in $(seq 4); do seq 50000 | sed 's/$/ linia tekstu do wklejenia/'; done; } \
  >"$WORK/big.txt"
ours=$(owner clipboard)
xclip -selection clipboard -i <"$WORK/big.txt"
wait_until 5 "xclip to take the clipboard" taken clipboard "$ours"
xdotool key ctrl+v
expect_pane_after_paste "OPIS: ŻABA" "a paste of 5 MB" 10
kill -0 "$PROGRAM_PID" || fail "the program ended on a 5 MB paste"

# An owner that never answers costs a bounded wait and keeps its selection; typing goes on.
"$SELECTIONS_DRIVER" mute CLIPBOARD >"$WORK/mute" &
mute=$!
wait_for_file "$WORK/mute" "the silent owner"
xdotool key ctrl+v
# The paste waits for its answer 1 s at most; the ping waits its turn behind it.
caught_up 5
[ "$(owner CLIPBOARD)" = "$(cat "$WORK/mute")" ] || fail "the silent owner lost the clipboard to us"
xdotool type --delay 60 "sowa"
expect_pane_after_paste "OPIS: SOWA" "a paste from a silent owner"
kill "$mute" 2>/dev/null || true

# Owners whose text never ends, sent as fast as it is taken or four bytes at a time: the paste
# is dropped within its bound with one line on stderr, the program stays small and typing goes on.
peak_before_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$PROGRAM_PID/status")
for flood in "65536 0" "4 900"; do
  rm -f "$WORK/flood"
  "$SELECTIONS_DRIVER" flood clipboard $flood >"$WORK/flood" &
  flooder=$!
  wait_for_file "$WORK/flood" "the endless owner"
  xdotool key ctrl+v
  # Typed while the paste is still taken in: the keys wait their turn, as a user's would.
  xdotool type --delay 60 "sowa"
  expect_pane_after_paste "OPIS: SOWA" "an endless paste ($flood)" 10
  kill "$flooder" 2>/dev/null || true
  wait "$flooder" 2>/dev/null || true
done
for reason in 'larger than 8 MB' 'that took longer than 2 s'; do
  [ "$(grep -c "a paste $reason was dropped" "$WORK/stderr")" = 1 ] ||
    fail "a paste $reason was not reported once: $(cat "$WORK/stderr")"
done
# The bound is 8 MB of text; allocators, and a sanitizer's quarantine above all, keep some more.
peak_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$PROGRAM_PID/status")
[ $((peak_kb - peak_before_kb)) -lt 100000 ] ||
  fail "an endless paste made the program grow from $peak_before_kb kB to $peak_kb kB"

# Text dropped from another program (XDND, UTF-8): one paste of its first line, searched once.
printf 'kot\npies\n' >"$WORK/drop.txt"
"$SELECTIONS_DRIVER" drag "$WINDOW" "$WORK/drop.txt" >/dev/null 2>&1 ||
  fail "the drop was not accepted"
expect_pane_after_paste "OPIS: KOT" "a drop"

# A second drop is a new search: it takes the place of what the first left in the field.
printf 'żaba\n' >"$WORK/drop2.txt"
"$SELECTIONS_DRIVER" drag "$WINDOW" "$WORK/drop.txt" >/dev/null 2>&1 || fail "the first drop failed"
caught_up
"$SELECTIONS_DRIVER" drag "$WINDOW" "$WORK/drop2.txt" >/dev/null 2>&1 ||
  fail "the second drop failed"
expect_pane_after_paste "OPIS: ŻABA" "a second drop"

# A letter the layout lacks comes on a borrowed key code (an on-screen keyboard does the same):
# its release still runs the search.
setxkbmap us
xdotool type --delay 80 "ż"
expect_pane_after_paste "OPIS: Ż*" "a letter the layout lacks"
stop_program
echo "PASS"
