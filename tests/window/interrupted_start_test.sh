#!/usr/bin/env bash
# A signal that ends the program while it loads (the terminal closed, Ctrl+C, the session's end)
# must not leave a temporary file behind: the program finishes loading, removes its files and
# ends cleanly. To catch it mid-load every time, the first temporary file is held by another
# "instance" (this script) until the signal has been sent; the program waits for it a moment.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# True once the program has the file open. Until the background job has become the program it
# is this shell's copy, which holds the file as this shell does; a signal then would end the
# job before the program was there to hear it.
holds_file() {
  local fd
  [ "$(readlink "/proc/$PROGRAM_PID/exe" 2>/dev/null)" = "$(readlink -f "$ONIRKA")" ] || return 1
  for fd in /proc/"$PROGRAM_PID"/fd/*; do
    [ "$fd" -ef "$1" ] && return 0
  done
  return 1
}

# Every signal that would end the program by default ends it through the same quit path; SIGPIPE
# is ignored, so the program loads and keeps running.
for signal in HUP INT TERM QUIT USR1 USR2 ALRM PIPE; do
  held="$TMPDIR/indata.tmp"
  exec 9>"$held"
  flock -x 9
  # A shell starts background commands with SIGINT and SIGQUIT ignored; a terminal's program
  # has them.
  env --default-signal=INT,QUIT "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" 9>&- &
  PROGRAM_PID=$!
  opened=no
  for _ in $(seq 2000); do
    if holds_file "$held"; then
      opened=yes
      break
    fi
    kill -0 "$PROGRAM_PID" 2>/dev/null || break
  done
  kill -s "$signal" "$PROGRAM_PID" 2>/dev/null || true
  exec 9>&-
  [ "$opened" = yes ] || { stop_program; fail "SIG$signal: the program never opened $held"; }
  if [ "$signal" = PIPE ]; then
    # A signal that ended it would have done so at once; with its window up it is loaded.
    wait_for_window
    kill -0 "$PROGRAM_PID" 2>/dev/null || fail "SIGPIPE ended the program"
    kill -TERM "$PROGRAM_PID"
  fi
  wait_for_exit 10 || { stop_program; fail "SIG$signal: the program kept running"; }
  expect_clean_exit
  leftover=$(ls "$TMPDIR")
  [ -z "$leftover" ] || fail "SIG$signal during loading left: $leftover"
done
# The same signals at random moments of the start, without holding it: whatever phase they hit,
# nothing is left behind.
for signal in QUIT USR1 TERM; do
  for round in $(seq 12); do
    env --default-signal=INT,QUIT "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
    PROGRAM_PID=$!
    # A background job of a script starts with SIGINT and SIGQUIT ignored, until env has set
    # them back: the random moment is counted from the program's own start, seen within 10 ms
    # (a coarser poll would move every moment later).
    for _ in $(seq 500); do
      [ "$(readlink "/proc/$PROGRAM_PID/exe" 2>/dev/null)" = "$(readlink -f "$ONIRKA")" ] && break
      kill -0 "$PROGRAM_PID" 2>/dev/null || break
      sleep 0.01
    done
    # The moment itself is the case: a random one within the first tenth of a second.
    sleep "0.0$((RANDOM % 10))$((RANDOM % 10))"
    kill -s "$signal" "$PROGRAM_PID" 2>/dev/null || true
    wait_for_exit 10 || { stop_program; fail "SIG$signal, round $round: the program kept running"; }
    leftover=$(ls "$TMPDIR")
    [ -z "$leftover" ] || fail "SIG$signal at a random moment (round $round) left: $leftover"
  done
done
echo "PASS"
