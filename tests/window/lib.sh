# Helpers shared by the real-window tests. ONIRKA, WORK, TMPDIR and DISPLAY are set by the runner.
# shellcheck shell=bash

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

# --- Waiting for a state, never for a time ---
# A fixed sleep is too short on a loaded machine (ctest -j runs many servers at once) and too
# long everywhere else; these poll what the test needs and give up only after a bound.

# A number of seconds ("2", "0.5") in microseconds.
microseconds() {
  local whole=${1%%.*} fraction=""
  [[ $1 == *.* ]] && fraction=${1#*.}
  fraction="${fraction}000000"
  echo $((10#${whole:-0} * 1000000 + 10#${fraction:0:6}))
}

# The clock in microseconds, without a process; a locale may write the decimal point as a comma.
now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# Runs the condition (a command with its arguments, in this shell, so that it may fail the test
# itself) every 50 ms until it holds, for at most LIMIT seconds; returns whether it came to hold.
# A condition that takes time of its own (a screenshot) counts against the bound.
poll_until() {
  local deadline
  deadline=$(($(now_us) + $(microseconds "$1")))
  shift
  while :; do
    "$@" && return 0
    (($(now_us) < deadline)) || return 1
    sleep 0.05
  done
}

# As poll_until, but what does not come within the bound fails the test, naming WHAT was awaited
# and, where the condition left it in WAIT_SAW, the last thing it saw instead.
# Usage: wait_until LIMIT WHAT COMMAND [ARGUMENT...]
wait_until() {
  local limit=$1
  WAITING_FOR=$2
  WAIT_SAW=""
  shift 2
  poll_until "$limit" "$@" && return 0
  fail "waited $limit s for $WAITING_FOR${WAIT_SAW:+; last seen: $WAIT_SAW}"
}

# A condition on the program started in the background (PROGRAM_PID) ends the wait at once when
# the program has gone, with what it said, rather than at the bound.
program_running() {
  kill -0 "$PROGRAM_PID" 2>/dev/null ||
    fail "the program ended while the test waited for ${WAITING_FOR:-it}: $(cat "$WORK/stderr" 2>/dev/null)"
}

gone() { ! kill -0 "$1" 2>/dev/null; }

# The process $1 has ended, within $3 seconds (5 unless told); $2 names it.
wait_for_gone() { wait_until "${3:-5}" "$2 to end" gone "$1"; }

# The file $1 has something in it (a background program's first line), within $3 seconds (5
# unless told); $2 names what writes it.
wait_for_file() { wait_until "${3:-5}" "$2 to write $1" test -s "$1"; }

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
  WINDOW=""
  wait_until "${1:-10}" "the program's window" program_window
  START_TIME=$(date +%s.%N)
}

program_window() {
  kill -0 "$PROGRAM_PID" 2>/dev/null ||
    fail "the program ended before its window appeared: $(cat "$WORK/stderr" 2>/dev/null)"
  WINDOW=$(timeout 5 xdotool search --all --pid "$PROGRAM_PID" --limit 1 --class onirka \
    2>/dev/null | head -n1 || true)
  [ -n "$WINDOW" ]
}

# The window is mapped and shown: input given to it before then goes to whatever lies beneath.
viewable() { xwininfo -id "${1:-$WINDOW}" 2>/dev/null | grep -q "Map State: IsViewable"; }
wait_for_viewable() { wait_until "${1:-5}" "the window to be shown" viewable; }

# The window at the place X Y on the screen. A move (the program's own in a drag, another
# program's, a window manager's) is asynchronous: it is waited for, 5 s at most. $3 names the case.
at_place() {
  local x y
  read -r x y _ _ < <(window_geometry)
  WAIT_SAW="$x,$y"
  [ "$x" = "$1" ] && [ "$y" = "$2" ]
}
wait_for_place() { wait_until "${4:-5}" "${3:+$3: }the window at $1,$2" at_place "$1" "$2"; }

# The revealed window's bars where the window is now, scaled with its width: the white frame of
# the title bar, its black inside, and the bottom bar's frame.
bars_revealed() {
  local x y w
  program_running
  read -r x y w _ < <(window_geometry)
  WAIT_SAW="the window at $x,$y, $(pixel $((x + 16 * w / 384)) $((y + 33 * w / 384))) on the title bar's frame"
  [ "$(pixel $((x + 16 * w / 384)) $((y + 33 * w / 384)))" = "255 255 255" ] &&
    [ "$(pixel $((x + 100 * w / 384)) $((y + 40 * w / 384)))" = "0 0 0" ] &&
    [ "$(pixel $((x + 16 * w / 384)) $((y + 248 * w / 384)))" = "255 255 255" ]
}

# Waits for the reveal: the splash takes 3 s and no input, so typing and clicking wait for the
# bars. $1 names the case; 10 s from now at most (a loaded machine takes longer), or $2.
wait_for_reveal() { wait_until "${2:-10}" "${1:+$1: }the window's reveal" bars_revealed; }

# The program's error boxes shown now, the top one last: its visible windows other than the main
# one, told apart by their width (the main window's is $1).
error_boxes() {
  local w
  for w in $(timeout 5 xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --class onirka \
    2>/dev/null || true); do
    [ "$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/{print $2}')" != "$1" ] && echo "$w"
  done
  return 0
}

# The window $1 is drawn as an error box: its stop icon's red and its OK button's blue show.
box_drawn() {
  local x y w h colours
  read -r x y w h < <(WINDOW=$1 window_geometry)
  colours=$(import -window root -crop "${w}x$h+$x+$y" -depth 8 -format %c histogram:info:- 2>/dev/null)
  grep -qi "#E81C1C" <<<"$colours" && grep -qi "#0078D7" <<<"$colours"
}

error_boxes_shown() {
  local boxes
  program_running
  boxes=$(error_boxes "$1")
  BOX=$(tail -n1 <<<"$boxes")
  WAIT_SAW="$(wc -w <<<"$boxes") boxes"
  [ "$(wc -w <<<"$boxes")" = "$2" ] && box_drawn "$BOX"
}

# Waits until the program shows $2 error boxes (1 unless told) beside its main window, which is $1
# pixels wide, and the top one is drawn; sets BOX to that one. $3 names the case.
wait_for_error_boxes() {
  wait_until 10 "${3:+$3: }${2:-1} error boxes, drawn" error_boxes_shown "$1" "${2:-1}"
}

# The server's focus is on the window $1.
focused() {
  local window
  window=$(xdotool getwindowfocus 2>/dev/null || true)
  WAIT_SAW="the focus on ${window:-nothing}"
  [ "$window" = "$1" ]
}
has_focus() {
  xdotool windowfocus "$1" 2>/dev/null || true
  focused "$1"
}
# Gives the window (the program's unless told) the focus and waits until the server says it has
# it, $2 seconds at most (5 unless told): without a window manager nothing else gives it, and a
# request made before the window is viewable fails and is made again. Keys sent before then would
# go elsewhere.
focus_window() { wait_until "${2:-5}" "the focus on window ${1:-$WINDOW}" has_focus "${1:-$WINDOW}"; }

# The program has handled everything sent to it so far: it answers a window manager's ping from
# its loop, after the events queued before it (its waits for a selection leave them queued).
# LIMIT seconds (5 unless told). What it draws for them may come a moment later.
caught_up() {
  WAITING_FOR="its answer to a ping"
  program_running
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/wm_ping.py" "$WINDOW" "${1:-5}" ||
    fail "the program did not answer a ping within ${1:-5} s: its loop is held up"
}

# The description pane, which has the focus, copies an entry whose first line ("OPIS: KOT")
# matches the pattern $1.
pane_copies() {
  xdotool key ctrl+c
  WAIT_SAW=$(xclip -o -selection clipboard 2>/dev/null | head -n1 || true)
  # shellcheck disable=SC2053 # a pattern on purpose
  [[ $WAIT_SAW == $1 ]]
}

# Waits until the pane, which has the focus, shows the entry $1 (a pattern of its first line);
# $2 names the case, $3 is the bound in seconds (5 unless told). A clipboard still holding that
# entry from before would pass at once: once the program has handled the keys sent to it (a paste
# among them), another program's empty text replaces what the clipboard holds.
wait_for_entry() {
  caught_up "${3:-5}"
  xclip -selection clipboard -i </dev/null >/dev/null 2>&1
  wait_until "${3:-5}" "${2:+$2: }the pane showing '$1'" pane_copies "$1"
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
  poll_until "$1" gone "$PROGRAM_PID" || return 1
  EXIT_STATUS=0
  wait "$PROGRAM_PID" || EXIT_STATUS=$?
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
# runner's own server stays as it is. The server ends with the test. Without -noreset it resets
# when its last client leaves (the check that it answers is one), and a client that connects
# while it resets is turned away.
start_private_server() {
  start_xvfb 141 190 "$(mktemp "$WORK/xvfb-XXXXXX.log")" -noreset "$@" || fail "could not start Xvfb $*"
  PRIVATE_SERVERS="${PRIVATE_SERVERS:-} $XVFB_PID"
  trap 'kill $PRIVATE_SERVERS 2>/dev/null || true' EXIT
  export DISPLAY="$XVFB_DISPLAY"
}

# Starts a window manager (its command and arguments) on the current display with a home of its
# own, so that neither the user's settings nor another test's run reach it, and waits until it has
# taken the screen; sets MANAGER (its pid) and MANAGER_LOG (its output).
start_window_manager() {
  local name=${1##*/}
  command -v "$1" >/dev/null || fail "missing $1 (run scripts/setup.sh)"
  HOME="$WORK/home-$name" && mkdir -p "$HOME" && export HOME
  MANAGER_LOG="$WORK/$name.log"
  "$@" >"$MANAGER_LOG" 2>&1 &
  MANAGER=$!
  wait_until 10 "$name to take the screen" manager_running "$name"
  # Our still manager names itself only once it handles maps; the others do so while still
  # starting, and a window mapped then can stay unmapped for good.
  [ "$name" = still_window_manager ] ||
    wait_until 10 "$name to manage a window mapped now" manages_new_window
}

# A window mapped now, the event printer's, is managed (it gets its WM_STATE) within 2 s.
manages_new_window() {
  local probe managed=1
  "$EVENT_PRINTER" >/dev/null 2>&1 &
  probe=$!
  poll_until 2 window_managed "$probe" && managed=0
  kill "$probe" 2>/dev/null || true
  wait "$probe" 2>/dev/null || true
  return "$managed"
}

window_managed() {
  local window
  window=$(timeout 5 xdotool search --pid "$1" --name "event printer" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && xprop -id "$window" WM_STATE 2>/dev/null | grep -q Normal
}

manager_running() {
  kill -0 "$MANAGER" 2>/dev/null || fail "$1 ended at its start: $(cat "$MANAGER_LOG")"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# fluxbox shuts down from inside its SIGTERM handler with Xlib calls, which deadlock when the
# signal lands while it waits for a reply of its own (as it often does just after a window has
# gone, redrawing its toolbar). The manager's server is private to the test, so nothing is lost
# by killing it.
stop_window_manager() {
  kill -KILL "$MANAGER" 2>/dev/null || true
  wait "$MANAGER" 2>/dev/null || true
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
