#!/usr/bin/env bash
# The real program kept running for SOAK_SECONDS with a search typed every few seconds, list
# rows clicked and paged, and the marquee scrolling the whole time. A leak per keystroke, per
# repaint or per marquee tick shows here as resident memory that keeps climbing; an exception
# caught by the application shows as a second window (its error box).
# Run through run_under_xvfb.sh; SOAK_SECONDS and SOAK_OUT (where logs and pictures are kept)
# come from scripts/soak.sh.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

seconds=${SOAK_SECONDS:-150}
out=${SOAK_OUT:-$WORK}
mkdir -p "$out"
# What the program sets up on first use (glyphs met for the first time, buffers that reach their
# largest size) settles during the first searches; growth after that is what counts.
warmup=$((seconds / 5 < 30 ? seconds / 5 : 30))
# Resident memory moves in whole pages and malloc keeps some freed memory; two megabytes above
# the settled level is more than that noise and less than any leak worth the name over a run.
margin_kb=2048
# Searches are real symbols; about half of them need Polish letters, typed through a Polish
# key map as a user would (AltGr), so the cp1250 path of the field and the search runs too.
# Neighbours in this order, the last and the first included, lie far apart in the dictionary, so
# that a page down after one word never lands on the next word's entry.
words=(kot ćma pies dom woda dąb łań grzyb błęk ryba ciąż słoń kości ząb ogień żab gwiazd księż
  most koń róż chleb śnie jabł źród łódź żołn wąż)

fail_with_picture() {
  screenshot failure
  cp "$WORK/failure.png" "$out/soak-failure.png" 2>/dev/null || true
  cp "$WORK/stderr" "$out/soak-stderr.txt" 2>/dev/null || true
  fail "$* (screen in $out/soak-failure.png)"
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$PROGRAM_PID/status" 2>/dev/null; }

# A hash of a screen area, to tell whether it changed.
area() { import -window root -crop "$1" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }

check_alive_and_alone() {
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail_with_picture "the program died: $(cat "$WORK/stderr")"
  local windows
  windows=$(xdotool search --class onirka 2>/dev/null || true)
  [ "$windows" = "$WINDOW" ] || {
    local names=""
    for w in $windows; do names+=" '$(xdotool getwindowname "$w" 2>/dev/null || true)'"; done
    fail_with_picture "a window besides the main one appeared:$names"
  }
  [ "$(xdotool getwindowname "$WINDOW")" = "Onirka" ] ||
    fail_with_picture "the window is now named '$(xdotool getwindowname "$WINDOW")'"
}

# A Polish key map; without setxkbmap xdotool still types the letters by remapping a key.
setxkbmap pl 2>/dev/null || echo "note: no Polish key map; Polish letters are typed by remapping"

start_program
# A failure leaves no program behind to run on without its display.
trap stop_program EXIT
read -r x y _ _ < <(window_geometry)
poll_until 10 bars_revealed || fail_with_picture "no reveal"
focus_window

pane_line="200x12+$((x + 151))+$((y + 98))"
marquee="260x14+$((x + 100))+$((y + 250))"
field_x=$((x + 330)) field_y=$((y + 63))

samples=()  # "second kB"
declare -A seen  # word -> its description's first line
searches=0
keystrokes=0
begin=$(date +%s)
next=$begin
previous_pane=$(area "$pane_line")
previous_word=""
round=0
while :; do
  now=$(date +%s)
  [ $((now - begin)) -ge "$seconds" ] && break
  word=${words[$((round % ${#words[@]}))]}
  # Back to the field: a click at its right end puts the caret after the text.
  xdotool mousemove "$field_x" "$field_y" click 1
  if ((round % 2 == 0)); then
    xdotool key ctrl+a
  else
    # Each BackSpace is a key release too, so each one searches again with a shorter text.
    xdotool key End
    xdotool key --delay 40 --repeat $((${#previous_word} + 1)) BackSpace
    keystrokes=$((keystrokes + ${#previous_word} + 1))
  fi
  xdotool type --delay 70 "$word"
  keystrokes=$((keystrokes + ${#word}))
  searches=$((searches + 1))
  check_alive_and_alone
  # The program is not only alive but still answering: each word finds another entry, so the
  # first line of the description changes; it is read once it has stopped changing.
  pane=$previous_pane
  # Two looks 0.2 s apart that agree: nothing else says the pane has settled.
  for _ in $(seq 30); do
    sleep 0.2
    now_pane=$(area "$pane_line")
    [ "$now_pane" != "$previous_pane" ] && [ "$now_pane" = "$pane" ] && break
    pane=$now_pane
  done
  [ "$pane" != "$previous_pane" ] || fail_with_picture "search '$word' did not change the description"
  # The same search shows the same entry however long the program has been running.
  if [ -n "${seen[$word]:-}" ]; then
    [ "${seen[$word]}" = "$pane" ] || fail_with_picture "search '$word' now shows another description"
  else
    seen[$word]=$pane
  fi
  previous_pane=$pane
  previous_word=$word
  if ((round % 3 == 2)); then
    # A row of the list, then a page down in the list, which has the focus now, at a user's pace.
    sleep 0.5
    xdotool mousemove $((x + 60)) $((y + 97 + 13 * (round % 11) + 6)) click 1
    sleep 0.3
    xdotool key Next
    sleep 0.3
    xdotool mousemove $((x + 250)) $((y + 170)) click --repeat 3 --delay 60 5
    previous_pane=$(area "$pane_line")
    check_alive_and_alone
  fi
  kb=$(rss_kb)
  [ -n "$kb" ] || fail_with_picture "no memory figure for the program"
  samples+=("$(($(date +%s) - begin)) $kb")
  round=$((round + 1))
  next=$((next + 3))
  wait_s=$((next - $(date +%s)))
  ((wait_s > 0)) && sleep "$wait_s"
done

# The marquee still scrolls at the end.
m1=$(area "$marquee")
# The marquee moves with its timer: time is what is looked at.
sleep 0.3
[ "$(area "$marquee")" != "$m1" ] || fail_with_picture "the marquee stands still"
check_alive_and_alone

printf '%s\n' "${samples[@]}" >"$out/soak-memory.txt"
# Figures after the warm-up: the settled level is the highest of the first 15 s after it; the end
# is the lowest of the last five samples, so a passing bump of malloc does not count but a leak,
# which raises every later sample, does.
read -r first after_warmup settled end_kb max_kb rising < <(
  printf '%s\n' "${samples[@]}" | awk -v w="$warmup" '
    NR == 1 { first = $2 }
    { all[NR] = $2; max = $2 > max ? $2 : max }
    $1 >= w { post[++n] = $2; if ($1 < w + 15 && $2 > settled) settled = $2 }
    END {
      tail = n < 5 ? n : 5
      end = post[n]
      for (i = n - tail + 1; i <= n; i++) if (post[i] < end) end = post[i]
      # Keeps rising: every sample of the last third well above every one of the first third.
      third = int(n / 3)
      hi = 0; lo = -1
      for (i = 1; i <= third; i++) if (post[i] > hi) hi = post[i]
      for (i = n - third + 1; i <= n; i++) if (lo < 0 || post[i] < lo) lo = post[i]
      print first, post[1], settled, end, max, (third >= 3 && lo > hi + 512) ? lo - hi : 0
    }')
echo "searches: $searches ($keystrokes keystrokes) in $seconds s"
echo "resident memory (kB): start $first, after warm-up ($warmup s) $after_warmup," \
  "settled $settled, end $end_kb, max $max_kb; samples in $out/soak-memory.txt"
((end_kb <= settled + margin_kb)) ||
  fail "memory grew from $settled kB to $end_kb kB after the warm-up"
((rising == 0)) || fail "memory keeps rising: the last third of the run is $rising kB above the first"

# Alt+F4 ends it at once and cleanly, leaving nothing behind.
focus_window
xdotool key alt+F4
wait_for_exit 1 || fail_with_picture "Alt+F4 did not end the program within a second"
status=$EXIT_STATUS
[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind: $(ls -A "$TMPDIR")"
[ -s "$WORK/stderr" ] && fail "exit status $status, stderr: $(cat "$WORK/stderr")"
[ "$status" = 0 ] || fail "exit status $status after Alt+F4"
echo "PASS"
