# Helpers shared by the real-window tests. ONIRKA, WORK, TMPDIR and DISPLAY are set by the runner.

fail() { echo "FAIL: $*"; exit 1; }

start_program() {
  "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  wait_for_window
}

# For a program started in the background by the test itself, with its pid in PROGRAM_PID.
wait_for_window() {
  WINDOW=""
  for _ in $(seq 100); do
    WINDOW=$(xdotool search --sync --limit 1 --class onirka 2>/dev/null | head -n1 || true)
    [ -n "$WINDOW" ] && break
    sleep 0.05
  done
  [ -n "$WINDOW" ] || fail "no window appeared"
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

stop_program() { kill "$PROGRAM_PID" 2>/dev/null || true; wait "$PROGRAM_PID" 2>/dev/null || true; }

# Starts another private X server, with the given Xvfb options, and points DISPLAY at it; the
# runner's own server stays as it is. The server ends with the test.
start_private_server() {
  local n
  for n in $(seq 141 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -nolisten tcp "$@" >"$WORK/xvfb-$n.log" 2>&1 &
    PRIVATE_SERVERS="${PRIVATE_SERVERS:-} $!"
    trap 'kill $PRIVATE_SERVERS 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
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
