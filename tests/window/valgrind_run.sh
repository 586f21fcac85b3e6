#!/usr/bin/env bash
# The real program under memcheck: start, reveal, one search, then "X". Any read or write
# outside a block, any decision on uninitialised memory, and any block lost for good fails.
# Run through run_under_xvfb.sh; SOAK_OUT (where the log is kept) comes from scripts/soak.sh.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

out=${SOAK_OUT:-$WORK}
mkdir -p "$out"
log="$out/valgrind.log"
supp="$(cd "$(dirname "$0")/.." && pwd)/valgrind.supp"
supp_arg=()
[ -f "$supp" ] && supp_arg=(--suppressions="$supp")
# memcheck makes everything some twenty times slower: the waits below are long, but each ends
# as soon as what it waits for has happened.
patience=180

fail_with_log() {
  screenshot failure
  cp "$WORK/failure.png" "$out/valgrind-failure.png" 2>/dev/null || true
  echo "FAIL: $* (log in $log)"
  grep -A25 -m3 'Invalid \|uninitialised\|definitely lost in' "$log" || true
  exit 1
}

valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=99 \
  --track-origins=yes --num-callers=30 --child-silent-after-fork=yes "${supp_arg[@]}" --log-file="$log" \
  "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
# A failure leaves no program behind to run on without its display.
trap stop_program EXIT
started=$(date +%s)
WINDOW=""
while [ -z "$WINDOW" ]; do
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail_with_log "the program ended before its window appeared"
  (($(date +%s) - started < patience)) || fail_with_log "no window after $patience s"
  WINDOW=$(xdotool search --class onirka 2>/dev/null | head -n1 || true)
  sleep 0.5
done
read -r x y _ _ < <(window_geometry)
until [ "$(pixel $((x + 16)) $((y + 33)))" = "255 255 255" ]; do
  kill -0 "$PROGRAM_PID" 2>/dev/null || fail_with_log "the program ended before the reveal"
  (($(date +%s) - started < patience)) || fail_with_log "no reveal after $patience s"
  sleep 0.5
done
echo "revealed $(($(date +%s) - started)) s after the start under memcheck"

# One search; the description shows "OPIS: KOT" once memcheck has caught up.
focus_window "$WINDOW" "$patience"
before=$(import -window root -crop "200x12+$((x + 151))+$((y + 98))" -depth 8 rgb:- | md5sum)
xdotool type --delay 150 "kot"
answered=""
for _ in $(seq 120); do
  after=$(import -window root -crop "200x12+$((x + 151))+$((y + 98))" -depth 8 rgb:- | md5sum)
  [ "$after" != "$before" ] && { answered=1; break; }
  sleep 0.5
done
[ -n "$answered" ] || fail_with_log "the search did not change the description"
# An error box from the search would be up once the program has handled all it was sent.
/usr/bin/python3 "$(dirname "$0")/wm_ping.py" "$WINDOW" "$patience" ||
  fail_with_log "no answer to a ping after the search"
windows=$(xdotool search --class onirka 2>/dev/null || true)
[ "$windows" = "$WINDOW" ] || fail_with_log "a window besides the main one appeared"

xdotool mousemove $((x + 350)) $((y + 42)) click 1
status=""
for _ in $(seq $((patience * 2))); do
  if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
    status=0
    wait "$PROGRAM_PID" || status=$?
    break
  fi
  sleep 0.5
done
[ -n "$status" ] || { stop_program; fail_with_log "no exit after X"; }
echo "ended $(($(date +%s) - started)) s after the start with status $status"
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable' "$log" |
  sed 's/^==[0-9]*== */  /'
[ "$status" != 99 ] || fail_with_log "memcheck found errors"
[ "$status" = 0 ] || fail_with_log "exit status $status"
grep -q 'Invalid read\|Invalid write\|Invalid free' "$log" && fail_with_log "invalid access"
grep -q 'uninitialised' "$log" && fail_with_log "use of uninitialised memory"
grep -q 'definitely lost: 0 bytes\|All heap blocks were freed' "$log" ||
  fail_with_log "memory definitely lost"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind: $(ls -A "$TMPDIR")"
echo "PASS"
