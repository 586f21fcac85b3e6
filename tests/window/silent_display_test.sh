#!/usr/bin/env bash
# A display that takes the connection and then never answers, or answers garbage, must not hold
# the start for ever: the one-line message, naming that it did not answer, and status 1. The
# same message and status where the bounded connect cannot start its thread.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

for kind in silent garbage; do
  # The number is chosen and its socket made under the lock the servers of other tests take for
  # theirs, and from numbers none of them uses (nor unused_display, whose numbers must stay empty).
  mkdir -p /tmp/.X11-unix
  exec {lock}</tmp/.X11-unix
  flock -w 60 "$lock" || true
  n=""
  for candidate in $(seq 261 330); do
    [ -e "/tmp/.X11-unix/X$candidate" ] || [ -e "/tmp/.X$candidate-lock" ] && continue
    n=$candidate
    break
  done
  [ -n "$n" ] || fail "no free display number"
  python3 - "$n" "$kind" {lock}<&- <<'PY' &
import os, socket, sys, time
path = f"/tmp/.X11-unix/X{sys.argv[1]}"
server = socket.socket(socket.AF_UNIX)
server.bind(path)
server.listen(4)
try:
    deadline = time.time() + 30
    server.settimeout(30)
    conn, _ = server.accept()
    if sys.argv[2] == "garbage":
        conn.sendall(b"\x07" * 8)
    time.sleep(max(0, deadline - time.time()))
finally:
    os.unlink(path)
PY
  listener=$!
  wait_until 5 "the $kind display's socket" test -S "/tmp/.X11-unix/X$n"
  exec {lock}<&-
  started=$(date +%s.%N)
  status=0
  DISPLAY=":$n" timeout 20 "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
  took=$(echo "$(date +%s.%N) - $started" | bc)
  kill "$listener" 2>/dev/null || true
  wait "$listener" 2>/dev/null || true
  rm -f "/tmp/.X11-unix/X$n"
  [ "$status" = 1 ] || fail "$kind: status $status after $took s: $(cat "$WORK/stderr")"
  (( $(echo "$took < 8" | bc) )) || fail "$kind: took $took s"
  [ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "$kind: stderr is not one line: $(cat "$WORK/stderr")"
  if [ "$kind" = silent ]; then
    grep -q "did not answer" "$WORK/stderr" || fail "silent: the message does not say so: $(cat "$WORK/stderr")"
  fi
  echo "$kind: $(cat "$WORK/stderr") ($took s)"
done

# A limit of one process for the user leaves the connect no thread, on the runner's own display.
# The limit spares root, so there the program runs as nobody; the leak checker of a sanitizer
# build would want a thread of its own at the end.
limited=()
[ "$(id -u)" = 0 ] && limited=(setpriv --reuid=65534 --regid=65534 --clear-groups)
status=0
"${limited[@]}" env ASAN_OPTIONS=detect_leaks=0 bash -c 'ulimit -u 1 && exec "$0"' "$ONIRKA" \
  >"$WORK/stdout" 2>"$WORK/stderr" || status=$?
[ "$status" = 1 ] || fail "no thread: status $status: $(cat "$WORK/stderr")"
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "no thread: stderr is not one line: $(cat "$WORK/stderr")"
grep -q "^onirka: cannot open the window: no thread could be started" "$WORK/stderr" ||
  fail "no thread: the message does not say so: $(cat "$WORK/stderr")"
echo "no thread: $(cat "$WORK/stderr")"
echo "PASS"
