#!/usr/bin/env bash
# Displays of other depths. At 16 bits without shared memory (a remote or VNC display) the
# window surface is a plain block of two bytes a pixel: the window must show its usual picture and
# keep running. At 8 bits no window surface can be made: the program must say so and end with a
# failure status, writing nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_private_server -screen 0 1024x768x16 -extension MIT-SHM
start_program
# The same places as on a true-colour display: the white frame and the black inside.
wait_for_reveal "16 bits"
screenshot depth16
stop_program
[ -s "$WORK/stderr" ] && fail "16 bits: the program wrote to stderr: $(cat "$WORK/stderr")"

# True colour at 24 bits and deep colour at 30 (10 bits a channel): the same picture.
for depth in 24 30; do
  start_private_server -screen 0 1024x768x$depth
  start_program
  wait_for_reveal "$depth bits"
  stop_program
  [ -s "$WORK/stderr" ] && fail "$depth bits: the program wrote to stderr: $(cat "$WORK/stderr")"
done

start_private_server -screen 0 1024x768x8
"$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
wait_for_exit 10 || { stop_program; fail "8 bits: the program kept running"; }
[ "$EXIT_STATUS" != 0 ] || fail "8 bits: ended with status 0"
grep -q "8 bits per pixel" "$WORK/stderr" || fail "8 bits: no word on stderr: $(cat "$WORK/stderr")"
ls "$TMPDIR" | grep -q . && fail "8 bits: files left: $(ls "$TMPDIR")"
echo "PASS"
