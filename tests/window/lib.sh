# Helpers shared by the real-window tests. ONIRKA, WORK, TMPDIR and DISPLAY are set by the runner.

fail() { echo "FAIL: $*"; exit 1; }

# A test started any other way than through run_under_xvfb.sh would find the caller's own
# display in DISPLAY, and type into and take pictures of a real desktop: it stops here instead.
# The server must still be the runner's: DISPLAY names it and its lock file names its process.
if [ "${BASH_SOURCE[1]##*/}" != run_under_xvfb.sh ]; then
  runner_display=${ONIRKA_TEST_DISPLAY:-}
  if [ -z "$runner_display" ] || [ "${DISPLAY:-}" != "$runner_display" ] ||
    [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X${runner_display#:}-lock")" != "${ONIRKA_TEST_SERVER:-}" ] ||
    ! kill -0 "${ONIRKA_TEST_SERVER:-}" 2>/dev/null; then
    echo "FAIL: not on an X server of the test's own; run it through" \
      "tests/window/run_under_xvfb.sh (as ctest does), never on DISPLAY=${DISPLAY:-}" >&2
    exit 1
  fi
fi

# A display number that no server has, for the cases that must find nothing there. A fixed or
# random number could be another user's or another test's server.
unused_display() {
  local n
  for n in $(seq 191 260); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo ":$n"; return 0; }
  done
  echo "FAIL: no unused display number from :191 to :260" >&2
  exit 1
}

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

# Waits up to 5 s for the server on display $1, started with pid $2, to answer as ours. Its
# socket is there before it listens, and a server that finds its number taken ends while the
# other one answers in its place: the display's lock file must name ours.
server_answers() {
  local owner
  for _ in $(seq 50); do
    kill -0 "$2" 2>/dev/null || return 1
    if timeout 5 xprop -display ":$1" -root WM_NAME >/dev/null 2>&1; then
      owner=$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null || true)
      [ "$owner" = "$2" ] && kill -0 "$2" 2>/dev/null && return 0
      return 1
    fi
    sleep 0.1
  done
  return 1
}

# Starts Xvfb with the options after the first three on the first free display from $1 to $2,
# its output going to the file $3; sets XVFB_PID and XVFB_DISPLAY, or returns 1. Tests run side
# by side (ctest -j, other checkouts) and would pick the same free number: the choice and the
# start are made under a lock on the sockets' directory, which creates no file of ours in /tmp.
start_xvfb() {
  local first=$1 last=$2 log=$3 n lock
  shift 3
  mkdir -p /tmp/.X11-unix 2>/dev/null || true
  exec {lock}</tmp/.X11-unix
  flock -w 60 "$lock" || true
  for n in $(seq "$first" "$last"); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -nolisten tcp "$@" >"$log" 2>&1 {lock}<&- &
    XVFB_PID=$!
    if server_answers "$n" "$XVFB_PID"; then
      XVFB_DISPLAY=":$n"
      exec {lock}<&-
      return 0
    fi
    kill "$XVFB_PID" 2>/dev/null || true
  done
  exec {lock}<&-
  return 1
}

# Starts another private X server, with the given Xvfb options, and points DISPLAY at it; the
# runner's own server stays as it is. The server ends with the test.
start_private_server() {
  start_xvfb 141 190 "$(mktemp "$WORK/xvfb-XXXXXX.log")" "$@" || fail "could not start Xvfb $*"
  PRIVATE_SERVERS="${PRIVATE_SERVERS:-} $XVFB_PID"
  trap 'kill $PRIVATE_SERVERS 2>/dev/null || true' EXIT
  export DISPLAY="$XVFB_DISPLAY"
}

# The revealed window's bars, at the places they have on the 1024 x 768 test screen: the white
# frame of the title bar, its black inside, and the bottom bar's frame. $1 names the case.
expect_revealed_bars() {
  [ "$(pixel $((320 + 16)) $((230 + 33)))" = "255 255 255" ] || fail "$1title bar frame missing"
  [ "$(pixel $((320 + 100)) $((230 + 40)))" = "0 0 0" ] || fail "$1title bar is not black"
  [ "$(pixel $((320 + 16)) $((230 + 248)))" = "255 255 255" ] || fail "$1bottom bar frame missing"
}

# The accessibility bus on the session bus this script runs on, stopped when the script ends;
# the caller's GSETTINGS_BACKEND (memory, in the tests) keeps the machine's settings out of it.
start_accessibility_bus() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/bus.log" 2>&1 &
  ACCESSIBILITY_BUS=$!
  trap 'kill $ACCESSIBILITY_BUS 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && return 0
    sleep 0.1
  done
}

# --- The screen-reader support, for the tests that start it ---

# Runs the calling script again on a session bus of its own that starts no service by itself:
# the accessibility service is there only once the script starts it. The bus's own log lines
# are not the program's output.
rerun_on_private_session_bus() {
  [ -n "${ONIRKA_ON_SESSION_BUS:-}" ] && return 0
  cat >"$WORK/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$WORK</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  exec env ONIRKA_ON_SESSION_BUS=1 dbus-run-session --config-file="$WORK/session.conf" -- \
    bash "$0" "$@" 2> >(grep -v '^dbus-daemon' >&2)
}

# The libraries of the support, as the program's memory map names them.
SUPPORT='onirka-accessibility\.so|libatk-1\.0|libatk-bridge|libglib-2\.0'
mapped() { grep -oE "$SUPPORT" "/proc/$PROGRAM_PID/maps" | sort -u | tr '\n' ' ' || true; }

expect_not_loaded() {
  # Long enough for the first frame and the bus's answer, which take a few milliseconds.
  sleep 1.5
  kill -0 "$PROGRAM_PID" || fail "$1: the program ended: $(cat "$WORK/stderr")"
  [ -z "$(mapped)" ] || fail "$1: loaded $(mapped)"
}

# All of the support loaded within $2 seconds (5 unless told).
expect_loaded() {
  local libraries=""
  for _ in $(seq $((${2:-5} * 20))); do
    libraries=$(mapped)
    [ "$(wc -w <<<"$libraries")" = 4 ] && return 0
    sleep 0.05
  done
  fail "$1: only '$libraries' loaded"
}

# The program must end at once, its watch of the bus with it.
expect_quick_clean_stop() {
  local started
  started=$(date +%s.%N)
  stop_program
  (($(echo "$(date +%s.%N) - $started < 1.5" | bc))) || fail "$1: ending took too long"
  expect_clean_exit
}

set_status() {
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status "string:$1" "variant:boolean:$2" \
    >/dev/null
}

on_accessibility_bus() {
  /usr/bin/python3 - <<'EOF'
import sys, time
import pyatspi
for _ in range(100):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "onirka" and app.childCount > 0:
            sys.exit(0)
    time.sleep(0.1)
print("FAIL: the window is not on the accessibility bus")
sys.exit(1)
EOF
}
