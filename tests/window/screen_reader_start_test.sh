#!/usr/bin/env bash
# The screen-reader support is in the process only while an assistive technology is active: not
# with no accessibility service on the session bus, not while the service says none is active,
# and at once when IsEnabled or ScreenReaderEnabled turns on while the program runs.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
for tool in dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || fail "missing $tool (run scripts/setup.sh)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "missing python3-pyatspi (run scripts/setup.sh)"

if [ -z "${ONIRKA_ON_SESSION_BUS:-}" ]; then
  # A session bus of the test's own that starts no service by itself: the accessibility service
  # is there only once the test starts it.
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
    bash "$0" 2> >(grep -v '^dbus-daemon' >&2)
fi

SUPPORT='onirka-accessibility\.so|libatk-1\.0|libatk-bridge|libglib-2\.0'
mapped() { grep -oE "$SUPPORT" "/proc/$PROGRAM_PID/maps" | sort -u | tr '\n' ' ' || true; }

expect_not_loaded() {
  # Long enough for the first frame and the bus's answer, which take a few milliseconds.
  sleep 1.5
  kill -0 "$PROGRAM_PID" || fail "$1: the program ended: $(cat "$WORK/stderr")"
  [ -z "$(mapped)" ] || fail "$1: loaded $(mapped)"
}

expect_loaded() {
  local libraries=""
  for _ in $(seq 100); do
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

# --- no accessibility service at all: the question gets an error, nothing is loaded ---
start_program
expect_not_loaded "no accessibility service"
expect_quick_clean_stop "no accessibility service"

# The service, with settings of its own rather than the machine's, which say either way.
GSETTINGS_BACKEND=memory start_accessibility_bus

# --- the service says no one is active, then one turns on: loaded at once, and read ---
for property in IsEnabled ScreenReaderEnabled; do
  set_status IsEnabled false
  set_status ScreenReaderEnabled false
  start_program
  expect_not_loaded "$property false"
  set_status "$property" true
  expect_loaded "$property turned on"
  on_accessibility_bus || fail "$property turned on: the window cannot be read"
  # Once started, the support stays.
  set_status "$property" false
  sleep 0.3
  expect_loaded "$property turned off again"
  expect_quick_clean_stop "$property"
done

# --- the module missing: nothing said while none is active, one line once one is ---
mkdir -p "$WORK/bare"
cp "$ONIRKA" "$WORK/bare/onirka"
set_status IsEnabled false
"$WORK/bare/onirka" >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
wait_for_window
expect_not_loaded "module missing"
[ -s "$WORK/stderr" ] && fail "module missing, none active: $(cat "$WORK/stderr")"
set_status IsEnabled true
for _ in $(seq 100); do
  [ -s "$WORK/stderr" ] && break
  sleep 0.05
done
[ "$(cat "$WORK/stderr")" = "onirka: no screen-reader support: onirka-accessibility.so is not installed" ] ||
  fail "module missing, one active: stderr '$(cat "$WORK/stderr")'"
stop_program
[ "$EXIT_STATUS" = 0 ] || fail "module missing: exit status $EXIT_STATUS"

# --- one active, but the bridge turned off or no session bus to ask: nothing loaded, nothing said
set_status IsEnabled true
while read -r what settings; do
  env $settings "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  wait_for_window
  expect_not_loaded "$what"
  expect_quick_clean_stop "$what"
done <<LIST
NO_AT_BRIDGE=1 NO_AT_BRIDGE=1
no-session-bus -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR
a-bus-to-launch -u XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS=autolaunch:
LIST
echo "PASS"
