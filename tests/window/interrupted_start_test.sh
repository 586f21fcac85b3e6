#!/usr/bin/env bash
# A signal that ends the program while it loads (the terminal closed, Ctrl+C, the session's end)
# must not leave a temporary file behind: the program finishes loading, removes its files and
# ends cleanly. To catch it mid-load every time, the first temporary file is held by another
# "instance" (this script) until the signal has been sent; the program waits for it a moment.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# True once the program has the file open.
holds_file() {
  local fd
  for fd in /proc/"$PROGRAM_PID"/fd/*; do
    [ "$fd" -ef "$1" ] && return 0
  done
  return 1
}

for signal in HUP INT TERM; do
  held="$TMPDIR/indata.tmp"
  exec 9>"$held"
  flock -x 9
  # A shell starts background commands with SIGINT ignored; a terminal's program has it.
  env --default-signal=INT "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" 9>&- &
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
  wait_for_exit 10 || { stop_program; fail "SIG$signal: the program kept running"; }
  expect_clean_exit
  leftover=$(ls "$TMPDIR")
  [ -z "$leftover" ] || fail "SIG$signal during loading left: $leftover"
done
echo "PASS"
