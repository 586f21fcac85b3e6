# Helpers shared by the real-window tests. ONIRKA, WORK, TMPDIR and DISPLAY are set by the runner.

fail() { echo "FAIL: $*"; exit 1; }

start_program() {
  "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  wait_for_window
}

# For a program started in the background by the test itself, with its pid in PROGRAM_PID: its
# own window, never one that an earlier start left behind for a moment. Bounded, so a program
# that ends or never makes its window fails the test instead of hanging it (xdotool's --sync
# would wait for ever).
wait_for_window() {
  local limit=${1:-10}
  WINDOW=""
  for _ in $(seq $((limit * 20))); do
    WINDOW=$(timeout 5 xdotool search --all --pid "$PROGRAM_PID" --limit 1 --class onirka \
      2>/dev/null | head -n1 || true)
    [ -n "$WINDOW" ] && break
    kill -0 "$PROGRAM_PID" 2>/dev/null ||
      fail "the program ended before its window appeared: $(cat "$WORK/stderr" 2>/dev/null)"
    sleep 0.05
  done
  [ -n "$WINDOW" ] || fail "no window appeared within $limit s"
  START_TIME=$(date +%s.%N)
}

# Seconds since the window appeared.
elapsed() { echo "$(date +%s.%N) - $START_TIME" | bc; }

window_geometry() {
  xwininfo -id "$WINDOW" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# The RGB of one screen pixel, as "r g b".
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -n1
}

screenshot() { import -window root "$WORK/$1.png"; }

# Waits up to LIMIT seconds for the program to end; its exit status is then in EXIT_STATUS.
wait_for_exit() {
  local limit=$1
  for _ in $(seq $((limit * 20))); do
    if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
      EXIT_STATUS=0
      wait "$PROGRAM_PID" || EXIT_STATUS=$?
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# The program must end cleanly: status 0 and nothing on stderr.
expect_clean_exit() {
  [ "$EXIT_STATUS" = 0 ] || fail "exit status $EXIT_STATUS: $(cat "$WORK/stderr")"
  [ -s "$WORK/stderr" ] && fail "stderr: $(cat "$WORK/stderr")"
  return 0
}

# Ends the program with SIGTERM; one that is still there 10 seconds later is killed, and that is
# a failure of its own (the status is 1), never a hang of the test.
stop_program() {
  kill "$PROGRAM_PID" 2>/dev/null || true
  wait_for_exit 10 && return 0
  kill -KILL "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
  echo "FAIL: the program did not end within 10 s of SIGTERM and was killed"
  return 1
}

# Waits up to 5 s for the server on display $1, started with pid $2, to answer. Its socket is
# there before it listens, and a server that finds its number taken (another one started between
# the check and ours) ends while the other answers in its place: both must hold.
server_answers() {
  for _ in $(seq 50); do
    kill -0 "$2" 2>/dev/null || return 1
    timeout 5 xprop -display ":$1" -root WM_NAME >/dev/null 2>&1 && kill -0 "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Starts another private X server, with the given Xvfb options, and points DISPLAY at it; the
# runner's own server stays as it is. The server ends with the test.
start_private_server() {
  local n
  for n in $(seq 141 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -nolisten tcp "$@" >"$WORK/xvfb-$n.log" 2>&1 &
    local server=$!
    PRIVATE_SERVERS="${PRIVATE_SERVERS:-} $server"
    trap 'kill $PRIVATE_SERVERS 2>/dev/null || true' EXIT
    if server_answers "$n" "$server"; then
      export DISPLAY=":$n"
      return 0
    fi
  done
  fail "could not start Xvfb $*"
}

# The revealed window's bars, at the places they have on the 1024 x 768 test screen: the white
# frame of the title bar, its black inside, and the bottom bar's frame. $1 names the case.
expect_revealed_bars() {
  [ "$(pixel $((320 + 16)) $((230 + 33)))" = "255 255 255" ] || fail "$1title bar frame missing"
  [ "$(pixel $((320 + 100)) $((230 + 40)))" = "0 0 0" ] || fail "$1title bar is not black"
  [ "$(pixel $((320 + 16)) $((230 + 248)))" = "255 255 255" ] || fail "$1bottom bar frame missing"
}
