#!/usr/bin/env bash
# Typing through an input method server (uim's XIM bridge; ibus's is another) that goes away
# between two keys and comes back, or that comes only after the program; and with a program that
# holds a server's selection and never answers. Every time the window reveals, what is typed
# reaches the search field, and SIGTERM ends the program cleanly.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

command -v uim-xim >/dev/null || fail "missing uim-xim (run scripts/setup.sh test)"
/usr/bin/python3 -c 'import Xlib' 2>/dev/null ||
  fail "missing python3-xlib (run scripts/setup.sh test)"
# A server lists only the locales the machine has, and a client of another locale is refused.
locale -a | grep -qix 'pl_PL.utf-\?8' ||
  fail "missing the pl_PL.UTF-8 locale (run scripts/setup.sh test)"
export LANG=pl_PL.UTF-8
unset LC_ALL LC_CTYPE XMODIFIERS
setxkbmap pl

SERVER_PID=""
SILENT_PID=""
PROGRAM_PID=""
cleanup() {
  local pid
  for pid in $PROGRAM_PID $SERVER_PID $SILENT_PID; do kill -KILL "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# AltGr+X, R | AltGr+O, D is ź r | ó d: ŹRÓDŁO (ŹRENICA until the ó). AltGr+Z, A, B, A is żaba.
# The bar is where a server goes away.
zrodlo_before="ISO_Level3_Shift+x r"
zrodlo_after="ISO_Level3_Shift+o d"
zaba="ISO_Level3_Shift+z a b a"

# The program with XMODIFIERS naming the method $1 (empty: none).
start_with_method() {
  XMODIFIERS=${1:+@im=$1} "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  wait_for_window
  read -r X0 Y0 _ _ < <(window_geometry)
}

type_keys() {
  # shellcheck disable=SC2086
  xdotool key --delay 60 $1
}

pane() { import -window root -crop "211x146+$((X0 + 150))+$((Y0 + 97))" "$WORK/$1.png"; }
pixels_apart() { compare -metric AE "$WORK/$1.png" "$WORK/$2.png" null: 2>&1 || true; }

# The description pane shows what it showed in the reference run $1.
pane_as() {
  program_running
  pane now
  WAIT_SAW="$(pixels_apart now "$1") pixels off"
  [ "$(pixels_apart now "$1")" = 0 ]
}

# Waits up to 5 s for the description pane to show what it showed in the reference run.
expect_pane() { wait_until 5 "$1: the pane to show the typed word's description" pane_as "$2"; }

# The pane once it has stopped changing, 5 s at most: for the reference there is nothing to
# compare with but the pane itself a moment before.
settled_pane() {
  pane "$1"
  for _ in $(seq 25); do
    sleep 0.2
    pane settling
    [ "$(pixels_apart settling "$1")" = 0 ] && return 0
    cp "$WORK/settling.png" "$WORK/$1.png"
  done
  fail "the pane never settled"
}

# uim's bridge with its trace in $WORK/$1, once it has taken its selection.
start_server() {
  stdbuf -oL uim-xim --trace --trace-xim >"$WORK/$1" 2>&1 &
  SERVER_PID=$!
  wait_until 5 "uim-xim to register" server_registered "$1"
}

server_registered() {
  kill -0 "$SERVER_PID" 2>/dev/null || fail "uim-xim ended: $(cat "$WORK/$1")"
  grep -q "registered" "$WORK/$1"
}

stop_server() {
  kill -s "$1" "$SERVER_PID"
  wait_for_gone "$SERVER_PID" "uim-xim, on SIG$1,"
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
}

# Waits up to 10 s for the program to take up the server whose trace is $1: it makes its
# window's input context there.
expect_taken_up() {
  wait_until 10 "$2: the program to make an input context with the server" context_made "$1"
}

context_made() {
  program_running
  grep -q "<-: XIM_CREATE_IC\." "$WORK/$1"
}

# Types keys $2 and checks they went through the server whose trace is $1.
type_through_server() {
  local before
  before=$(grep -c "XIM_FORWARD_EVENT" "$WORK/$1" || true)
  type_keys "$2"
  wait_until 3 "$3: the keys to go through the server" forwarded "$1" "$before"
}

forwarded() { [ "$(grep -c "XIM_FORWARD_EVENT" "$WORK/$1" || true)" -gt "$2" ]; }

expect_clean_stop() {
  stop_program || fail "$1: SIGTERM did not end the program"
  expect_clean_exit
  PROGRAM_PID=""
}

# --- the reference: the same keys with no input method server ---
start_with_method ""
wait_for_reveal "the reference run"
type_keys "$zrodlo_before $zrodlo_after"
settled_pane zrodlo
type_keys "BackSpace BackSpace BackSpace BackSpace $zaba"
settled_pane zaba
[ "$(pixels_apart zrodlo zaba)" -gt 500 ] || fail "the two words show the same description"
expect_clean_stop "the reference run"

# --- the server goes away between two keys, and comes back ---
for signal in KILL TERM; do
  what="server stopped by SIG$signal"
  start_server "uim-$signal.log"
  start_with_method uim
  wait_for_reveal "$what"
  expect_taken_up "uim-$signal.log" "$what"
  type_through_server "uim-$signal.log" "$zrodlo_before" "$what"
  stop_server "$signal"
  type_keys "$zrodlo_after"
  expect_pane "$what, typing on" zrodlo
  start_server "uim-$signal-again.log"
  expect_taken_up "uim-$signal-again.log" "$what, then started again"
  type_through_server "uim-$signal-again.log" "BackSpace BackSpace BackSpace BackSpace $zaba" \
    "$what, then started again"
  expect_pane "$what, then started again" zaba
  expect_clean_stop "$what"
  stop_server TERM
done

# --- a server started after the program ---
what="server started after the program"
start_with_method uim
wait_for_reveal "$what"
start_server uim-later.log
expect_taken_up uim-later.log "$what"
type_through_server uim-later.log "$zaba" "$what"
expect_pane "$what" zaba
expect_clean_stop "$what"
stop_server TERM

# --- a selection holder that never answers, there at the start or coming later ---
start_silent() {
  /usr/bin/python3 "$(dirname "$0")/silent_input_method.py" mute >"$WORK/silent.log" 2>&1 &
  SILENT_PID=$!
  wait_until 5 "the silent selection holder to start" grep -q owned "$WORK/silent.log"
}
for when in start later; do
  what="a silent server there at the $when"
  [ "$when" = later ] && what="a silent server coming later"
  [ "$when" = start ] && start_silent
  start_with_method mute
  wait_for_reveal "$what"
  [ "$when" = later ] && start_silent
  type_keys "$zrodlo_before $zrodlo_after"
  expect_pane "$what" zrodlo
  expect_clean_stop "$what"
  kill "$SILENT_PID"
  wait "$SILENT_PID" 2>/dev/null || true
  SILENT_PID=""
done
echo "PASS"
