#!/usr/bin/env bash
# Text both ways through the real X clipboard and primary selection, and the field's context menu.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || fail "missing xclip (run scripts/setup.sh)"

start_program
read -r x y _ _ < <(window_geometry)
sleep 3.5
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
clip() { xclip -o -selection "$1" 2>/dev/null || true; }

# Typed text, selected and copied, reaches other programs in capitals.
xdotool type --delay 80 "kot"
xdotool key ctrl+a
sleep 0.3
[ "$(clip primary)" = "KOT" ] || fail "the selection was not offered as the primary selection"
xdotool key ctrl+c
sleep 0.3
[ "$(clip clipboard)" = "KOT" ] || fail "Ctrl+C gave '$(clip clipboard)', not KOT"

# A request that names one of our own windows as the requestor is ignored: answering it would
# write the selection over that window's own properties, its title here.
title=$(xprop -id "$WINDOW" _NET_WM_NAME)
"$SELECTIONS_DRIVER" spoof primary "$WINDOW" _NET_WM_NAME
"$SELECTIONS_DRIVER" spoof primary 0 ONIRKA_SELECTION
sleep 0.3
[ "$(xprop -id "$WINDOW" _NET_WM_NAME)" = "$title" ] ||
  fail "a request naming our window rewrote its title: $(xprop -id "$WINDOW" _NET_WM_NAME)"

# The description pane copies the entry shown: the symbol line, then its meaning.
xdotool key Tab Tab ctrl+c
sleep 0.3
clip clipboard >"$WORK/description"
[ "$(head -n1 "$WORK/description")" = "OPIS: KOT" ] || fail "the pane copied: $(head -n1 "$WORK/description")"
[ "$(wc -l <"$WORK/description")" -ge 1 ] && [ -n "$(sed -n 2p "$WORK/description")" ] ||
  fail "the meaning is missing from the copy"
grep -q $'\r' "$WORK/description" && fail "a CR went out with the text"

# Right click in the field opens the flat menu at the pointer; Escape closes it again.
fx=$((x + 200))
fy=$((y + 62))
xdotool mousemove "$fx" "$fy" click 3
sleep 0.4
[ "$(pixel "$fx" "$fy")" = "255 255 255" ] || fail "no white menu frame at the pointer"
[ "$(pixel $((fx + 2)) $((fy + 2)))" = "0 0 0" ] || fail "the menu is not black inside"
screenshot menu
xdotool key Escape
sleep 0.4
# The field lies under the menu's corner: its fill shows there again.
[ "$(pixel "$fx" "$fy")" != "255 255 255" ] || fail "the menu stayed after Escape"

# A middle click pastes the primary selection of another program, and the list and the
# description follow it without a key.
xdotool key ctrl+a BackSpace
printf 'pies' | xclip -selection primary -loops 1 &
owner=$!
sleep 0.3
xdotool mousemove "$fx" "$fy" click 2
sleep 0.5
kill "$owner" 2>/dev/null || true
xdotool key Tab Tab ctrl+c
sleep 0.3
[ "$(clip clipboard | head -n1)" = "OPIS: PIES" ] ||
  fail "after the middle click the pane shows: $(clip clipboard | head -n1)"

# Shows what the pane holds now, after the field took a paste (the field is left focused).
pane_after_paste() {
  sleep "$1"
  xdotool key Tab Tab ctrl+c
  sleep 0.3
  clip clipboard | head -n1
  xdotool mousemove "$fx" "$fy" click 1
  sleep 0.2
  xdotool key ctrl+a BackSpace
}

# 200,000 lines, 5 MB, from another program: the first line goes in, at once, and is searched.
xdotool mousemove "$fx" "$fy" click 1
xdotool key ctrl+a BackSpace
{ echo "żaba"; for _ in $(seq 4); do seq 50000 | sed 's/$/ linia tekstu do wklejenia/'; done; } \
  >"$WORK/big.txt"
xclip -selection clipboard -i <"$WORK/big.txt"
sleep 0.3
xdotool key ctrl+v
shown=$(pane_after_paste 1.5)
[ "$shown" = "OPIS: ŻABA" ] || fail "after pasting 5 MB the pane shows: $shown"
kill -0 "$PROGRAM_PID" || fail "the program ended on a 5 MB paste"

# An owner that never answers costs a bounded wait and keeps its selection; typing goes on.
"$SELECTIONS_DRIVER" mute CLIPBOARD >"$WORK/mute" &
mute=$!
sleep 0.5
xdotool key ctrl+v
sleep 1.5
[ "$("$SELECTIONS_DRIVER" owner CLIPBOARD 2>/dev/null || true)" = "$(cat "$WORK/mute")" ] ||
  fail "the silent owner lost the clipboard to us"
xdotool type --delay 60 "sowa"
shown=$(pane_after_paste 0.5)
[ "$shown" = "OPIS: SOWA" ] || fail "after a paste from a silent owner the pane shows: $shown"
kill "$mute" 2>/dev/null || true

# Owners whose text never ends, sent as fast as it is taken or four bytes at a time: the paste
# is dropped within its bound with one line on stderr, the program stays small and typing goes on.
peak_before_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$PROGRAM_PID/status")
for flood in "65536 0" "4 900"; do
  rm -f "$WORK/flood"
  "$SELECTIONS_DRIVER" flood clipboard $flood >"$WORK/flood" &
  flooder=$!
  for _ in $(seq 100); do [ -s "$WORK/flood" ] && break; sleep 0.05; done
  xdotool key ctrl+v
  sleep 2.5
  xdotool type --delay 60 "sowa"
  shown=$(pane_after_paste 0.5)
  kill "$flooder" 2>/dev/null || true
  wait "$flooder" 2>/dev/null || true
  [ "$shown" = "OPIS: SOWA" ] || fail "after an endless paste ($flood) the pane shows: $shown"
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
shown=$(pane_after_paste 0.5)
[ "$shown" = "OPIS: KOT" ] || fail "after a drop the pane shows: $shown"

# A second drop is a new search: it takes the place of what the first left in the field.
printf 'żaba\n' >"$WORK/drop2.txt"
"$SELECTIONS_DRIVER" drag "$WINDOW" "$WORK/drop.txt" >/dev/null 2>&1 || fail "the first drop failed"
sleep 0.3
"$SELECTIONS_DRIVER" drag "$WINDOW" "$WORK/drop2.txt" >/dev/null 2>&1 ||
  fail "the second drop failed"
shown=$(pane_after_paste 0.5)
[ "$shown" = "OPIS: ŻABA" ] || fail "after a second drop the pane shows: $shown"

# A letter the layout lacks comes on a borrowed key code (an on-screen keyboard does the same):
# its release still runs the search.
setxkbmap us
xdotool type --delay 80 "ż"
shown=$(pane_after_paste 0.5)
[[ "$shown" == "OPIS: Ż"* ]] || fail "after typing a letter the layout lacks the pane shows: $shown"
stop_program
echo "PASS"
