#!/usr/bin/env bash
# CLIPBOARD, PRIMARY and dropped text through the X11 backend's selections, against xclip and
# the test program's stand-ins for other programs. ONIRKA is the selections driver here.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || fail "missing xclip (run scripts/setup.sh)"
driver=$ONIRKA
cd "$WORK"

printf 'żaba' >frog.txt
# About 5 MB of Polish text, far past what one property request carries.
awk 'BEGIN { for (i = 0; i < 150000; i++) printf "wiersz %d: żółć gęślą jaźń, ŻÓŁW\n", i }' >big.txt
[ "$(stat -c %s big.txt)" -gt 5000000 ] || fail "the large text came out too small"

# Waits until the background program has written its first line to the file.
await_line() { wait_for_file "$1" "$2"; }

# Starts xclip owning the selection with the file's text, as one type, and waits until it does.
start_xclip() {
  local before
  before=$("$driver" owner "$1")
  xclip -i -quiet -selection "$1" -t "$2" <"$3" >/dev/null 2>&1 &
  xclip_pid=$!
  wait_until 5 "xclip to take $1" taken "$1" "$before"
}

# Another program than the owner $2 owns the selection $1.
taken() {
  local now
  now=$("$driver" owner "$1")
  [ "$now" != 0 ] && [ "$now" != "$2" ]
}

stop_xclip() {
  kill "$xclip_pid" 2>/dev/null || true
  wait "$xclip_pid" 2>/dev/null || true
}

# Another program's text reaches us whole, small and large, from either selection.
for selection in clipboard primary; do
  for text in frog.txt big.txt; do
    start_xclip "$selection" UTF8_STRING "$text"
    "$driver" read "$selection" 3000 >read.txt 2>/dev/null
    stop_xclip
    cmp -s read.txt "$text" || fail "$selection from xclip ($text): got $(head -c 60 read.txt)"
  done
done

# An owner of one type only: the read falls back from UTF8_STRING to STRING (Latin-1) and to
# TEXT; an owner of no text type offers no text.
printf 'caf\xe9' >latin1.txt
printf 'kot' >cat.txt
while read -r type file expected offered; do
  start_xclip clipboard "$type" "$file"
  got=$("$driver" read clipboard 3000 2>/dev/null)
  offers=$("$driver" offers clipboard 3000)
  stop_xclip
  [ "$expected" = - ] && expected=""
  [ "$got" = "$expected" ] || fail "$type only: read '$got', not '$expected'"
  [ "$offers" = "$offered" ] || fail "$type only: offers text said $offers"
done <<'CASES'
STRING latin1.txt café yes
TEXT cat.txt kot yes
image/png frog.txt - no
CASES

# Our text reaches another program whole, small and large, from either selection.
for selection in clipboard primary; do
  for text in frog.txt big.txt; do
    rm -f own.log
    "$driver" own "$selection" "$text" 30 >own.log &
    owner=$!
    await_line own.log "the owner"
    xclip -o -selection "$selection" >pasted.txt 2>/dev/null || true
    cmp -s pasted.txt "$text" || fail "$selection to xclip ($text): got $(head -c 60 pasted.txt)"
    # Taking the selection over ends the owner, which then has no transfer left half done.
    printf 'x' | xclip -i -selection "$selection" -loops 1 >/dev/null 2>&1 &
    wait "$owner"
    grep -qx 'lost' own.log || fail "$selection: the owner never heard that it lost the selection"
    grep -qx 'transfers 0' own.log || fail "$selection: $(tail -n1 own.log) left after the paste"
  done
done

# What we offer: the text types and TARGETS; STRING carries what Latin-1 can.
"$driver" own clipboard frog.txt 30 >own.log &
owner=$!
await_line own.log "the owner"
targets=$(xclip -o -selection clipboard -t TARGETS)
for target in UTF8_STRING TEXT STRING TARGETS; do
  grep -qx "$target" <<<"$targets" || fail "TARGETS lacks $target: $targets"
done
[ "$(xclip -o -selection clipboard -t TEXT)" = "żaba" ] || fail "TEXT did not give the UTF-8 text"
[ "$(xclip -o -selection clipboard -t STRING)" = "?aba" ] || fail "STRING was not Latin-1"
[ "$("$driver" offers clipboard 1000)" = yes ] || fail "our own clipboard does not offer text"
kill "$owner"
wait "$owner" 2>/dev/null || true

# An owner that never answers: the read gives up empty within its bound, and the owner keeps
# the selection.
for selection in clipboard primary; do
  rm -f mute.log
  "$driver" mute "$selection" >mute.log &
  mute=$!
  await_line mute.log "the silent owner"
  "$driver" read "$selection" 1000 >read.txt 2>read.err
  [ ! -s read.txt ] || fail "$selection: a silent owner gave text: $(cat read.txt)"
  took=$(awk '/^elapsed_ms/ { print $2 }' read.err)
  [ "$took" -ge 950 ] && [ "$took" -le 1500 ] || fail "$selection: the read gave up after $took ms"
  [ "$("$driver" offers "$selection" 500)" = yes ] || fail "$selection: unsure means offered"
  [ "$("$driver" owner "$selection")" = "$(head -n1 mute.log)" ] ||
    fail "$selection: the silent owner lost its selection to the reader"
  kill "$mute"
  wait "$mute" 2>/dev/null || true
done

# A requestor that goes away in the middle of a large transfer: the owner drops that transfer
# and still serves the next one whole.
"$driver" own clipboard big.txt 30 >own.log &
owner=$!
await_line own.log "the owner"
[ "$("$driver" abandon clipboard)" = incr ] || fail "the large clipboard did not go in pieces"
xclip -o -selection clipboard >pasted.txt 2>/dev/null || true
cmp -s pasted.txt big.txt || fail "after an abandoned transfer the next paste was not whole"
printf 'x' | xclip -i -selection clipboard -loops 1 >/dev/null 2>&1 &
wait "$owner"
grep -qx 'transfers 0' own.log || fail "the abandoned transfer was kept: $(tail -n1 own.log)"

# On exit the clipboard goes to the clipboard manager and outlives us, large as it is.
"$driver" manager >manager.log &
manager=$!
await_line manager.log "the clipboard manager"
"$driver" own clipboard big.txt 1 >own.log
xclip -o -selection clipboard >pasted.txt 2>/dev/null || true
kill "$manager"
wait "$manager" 2>/dev/null || true
cmp -s pasted.txt big.txt || fail "the clipboard did not survive its owner: $(cat manager.log)"

# Drops: UTF-8 text is asked for before plain text/plain, and a large drop arrives whole.
seq 1 200000 | sed 's/^/linia żółw /' >lines.txt
for text in frog.txt lines.txt; do
  rm -f target.log dropped.txt
  "$driver" target 30 dropped.txt >target.log &
  target=$!
  await_line target.log "the drop target"
  "$driver" drag "$(head -n1 target.log)" "$text" >drag.log || fail "$text: drag: $(cat drag.log)"
  wait "$target" || fail "$text: no drop arrived"
  grep -qx 'asked text/plain;charset=utf-8' drag.log || fail "$text: the target asked: $(cat drag.log)"
  grep -qx 'finished accepted' drag.log || fail "$text: the source heard: $(cat drag.log)"
  grep -qx 'on the window' target.log || fail "$text: dropped elsewhere"
  cmp -s dropped.txt "$text" || fail "$text dropped as: $(head -c 60 dropped.txt)"
done
# A drag source whose text never ends: the drop is declined once it passes the bound, and the
# target holds no more than the bound on the way.
rm -f target.log dropped.txt
"$driver" target 30 dropped.txt >target.log &
target=$!
await_line target.log "the drop target"
timeout 20 "$driver" flooddrop "$(head -n1 target.log)" >flooddrop.log ||
  fail "the endless drop was never finished: $(cat flooddrop.log)"
grep -qx 'finished declined' flooddrop.log || fail "the endless drop: $(cat flooddrop.log)"
kill "$target" 2>/dev/null || true
wait "$target" 2>/dev/null || true
[ ! -s dropped.txt ] || fail "an endless drop was taken"

# Owners whose text never ends, fast or dripping: the read gives up empty within its whole
# bound instead of following the owner for ever.
for flood in "65536 0" "4 900"; do
  rm -f flood.log
  "$driver" flood clipboard $flood >flood.log &
  flooder=$!
  await_line flood.log "the endless owner"
  timeout 20 "$driver" read clipboard 1000 >read.txt 2>read.err || fail "the read never ended"
  kill "$flooder" 2>/dev/null || true
  wait "$flooder" 2>/dev/null || true
  [ ! -s read.txt ] || fail "an endless owner ($flood) gave text"
  took=$(awk '/^elapsed_ms/ { print $2 }' read.err)
  [ "$took" -le 2600 ] || fail "an endless owner ($flood) held the read for $took ms"
  grep -q 'was dropped' read.err || fail "the dropped read said nothing: $(cat read.err)"
done
echo "PASS"
