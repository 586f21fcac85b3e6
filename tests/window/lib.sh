# Helpers shared by the real-window tests. ONIRKA, WORK, TMPDIR and DISPLAY are set by the runner.

fail() { echo "FAIL: $*"; exit 1; }

start_program() {
  "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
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

wait_for_exit() {
  local limit=$1
  for _ in $(seq $((limit * 20))); do
    kill -0 "$PROGRAM_PID" 2>/dev/null || { wait "$PROGRAM_PID" || true; return 0; }
    sleep 0.05
  done
  return 1
}

stop_program() { kill "$PROGRAM_PID" 2>/dev/null || true; wait "$PROGRAM_PID" 2>/dev/null || true; }
