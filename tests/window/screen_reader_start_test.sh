#!/usr/bin/env bash
# The screen-reader support is in the process only while an assistive technology is active: not
# with no accessibility service on the session bus, not while the service says none is active,
# and at once when IsEnabled or ScreenReaderEnabled turns on while the program runs.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
for tool in dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher cc; do
  command -v "$tool" >/dev/null || fail "missing $tool (run scripts/setup.sh)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "missing python3-pyatspi (run scripts/setup.sh)"
for built in MODULE_FIXTURE_PROGRAM MODULE_FIXTURE_PATH REAL_MODULE; do
  [ -n "${!built:-}" ] || fail "no $built: run the test through ctest"
done

# --- a session bus that starts the accessibility service for anyone who asks it by name, and no
# assistive technology: the program's questions leave it unstarted ---
if [ "${1:-}" = starting-bus ]; then
  start_program
  expect_not_loaded "a bus that starts services"
  owned=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | awk '/boolean/ {print $2}')
  [ "$owned" = false ] || fail "the program's questions started the accessibility service"
  expect_quick_clean_stop "a bus that starts services"
  exit 0
fi
if [ -z "${ONIRKA_ON_SESSION_BUS:-}" ]; then
  GSETTINGS_BACKEND=memory dbus-run-session -- bash "$0" starting-bus \
    2> >(grep -v '^dbus-daemon' >&2) || exit 1
fi
rerun_on_private_session_bus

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

# --- only the program's own module, from the one path it was built with ---
# The fixture is the program built to load its module from a folder this test fills.
FIXTURE_DIR=$(dirname "$MODULE_FIXTURE_PATH")
PLANTER=""
cleanup() {
  kill "$ACCESSIBILITY_BUS" 2>/dev/null || true
  rm -rf "$FIXTURE_DIR"
  [ -z "$PLANTER" ] || userdel "$PLANTER" 2>/dev/null || true
}
trap cleanup EXIT
rm -rf "$FIXTURE_DIR"
mkdir -m 755 "$FIXTURE_DIR"
# Another user of the machine, to own what is planted: made only where the test may, as root.
if [ "$(id -u)" = 0 ] && command -v useradd >/dev/null; then
  PLANTER=onirka-planter-$$
  useradd --system --no-create-home --shell /usr/sbin/nologin "$PLANTER" || PLANTER=""
fi

# Code that leaves a mark when it runs, planted where a program might look for its module.
cat >"$WORK/planted.c" <<'CODE'
#include <stdio.h>
#include <stdlib.h>
__attribute__((constructor)) static void Planted(void) {
  FILE* mark = fopen(getenv("PLANTED_MARK"), "w");
  if (mark != NULL) fclose(mark);
}
int onirka_accessibility_start(void* application) { return application != NULL; }
void onirka_accessibility_stop(void) {}
CODE
cc -shared -fPIC -o "$WORK/planted.so" "$WORK/planted.c" || fail "cannot build the planted module"

# A copy of the program in a folder of its own, with that code in lib/onirka/modules above its
# folder and beside it, owned by another user: neither is its module, which stays the build's.
mkdir -p "$WORK/above/bin" "$WORK/above/lib/onirka/modules"
cp "$ONIRKA" "$WORK/above/bin/onirka"
cp "$WORK/planted.so" "$WORK/above/lib/onirka/modules/onirka-accessibility.so"
cp "$WORK/planted.so" "$WORK/above/bin/onirka-accessibility.so"
[ -z "$PLANTER" ] || chown -R "$PLANTER" "$WORK/above/lib" "$WORK/above/bin/onirka-accessibility.so"
set_status IsEnabled true
PLANTED_MARK="$WORK/planted-ran" "$WORK/above/bin/onirka" >"$WORK/stdout" 2>"$WORK/stderr" &
PROGRAM_PID=$!
wait_for_window
expect_loaded "a module planted above the program's folder"
[ -e "$WORK/planted-ran" ] && fail "the planted module ran"
modules=$(grep -F onirka-accessibility.so "/proc/$PROGRAM_PID/maps" | awk '{print $6}' | sort -u)
[ "$modules" = "$REAL_MODULE" ] || fail "mapped as the module: $modules"
expect_quick_clean_stop "a module planted above the program's folder"

start_fixture() {
  "$MODULE_FIXTURE_PROGRAM" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  wait_for_window
}

# What is at the module's own path, and the one line said of it once an assistive technology is
# active: nothing of it is loaded, the program goes on, and it ends at once when asked.
plant_nothing() { :; }
plant_fifo() { mkfifo -m 644 "$MODULE_FIXTURE_PATH"; }
plant_cut_short() { head -c 8192 "$REAL_MODULE" >"$MODULE_FIXTURE_PATH"; }
plant_group_writable() {
  cp "$REAL_MODULE" "$MODULE_FIXTURE_PATH"
  chmod 664 "$MODULE_FIXTURE_PATH"
}
plant_by_another_user() {
  cp "$REAL_MODULE" "$MODULE_FIXTURE_PATH"
  chown "$PLANTER" "$MODULE_FIXTURE_PATH"
}
while read -r plant said; do
  if [ "$plant" = plant_by_another_user ] && [ -z "$PLANTER" ]; then
    echo "SKIP $plant: making another user takes root"
    continue
  fi
  rm -f "$MODULE_FIXTURE_PATH"
  (umask 022 && "$plant")
  set_status IsEnabled false
  start_fixture
  expect_not_loaded "$plant, none active"
  [ -s "$WORK/stderr" ] && fail "$plant, none active: $(cat "$WORK/stderr")"
  set_status IsEnabled true
  for _ in $(seq 100); do
    [ -s "$WORK/stderr" ] && break
    sleep 0.05
  done
  [ "$(cat "$WORK/stderr")" = "onirka: no screen-reader support: $MODULE_FIXTURE_PATH $said" ] ||
    fail "$plant: stderr '$(cat "$WORK/stderr")'"
  grep -q onirka-accessibility "/proc/$PROGRAM_PID/maps" && fail "$plant: mapped"
  started=$(date +%s.%N)
  stop_program
  (($(echo "$(date +%s.%N) - $started < 1.5" | bc))) || fail "$plant: ending took too long"
  [ "$EXIT_STATUS" = 0 ] || fail "$plant: exit status $EXIT_STATUS"
done <<LIST
plant_nothing is not installed
plant_fifo is not a regular file
plant_cut_short is cut short
plant_group_writable can be changed by other users
plant_by_another_user belongs to another user
LIST

# The module itself at that path: loaded, and the window read through it.
rm -f "$MODULE_FIXTURE_PATH"
(umask 022 && cp "$REAL_MODULE" "$MODULE_FIXTURE_PATH")
start_fixture
expect_loaded "the module at its own path"
on_accessibility_bus || fail "the module at its own path: the window cannot be read"
expect_quick_clean_stop "the module at its own path"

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
