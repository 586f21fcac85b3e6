#!/usr/bin/env bash
# The real-window runner never lets a test fall back on the caller's own display: with no X
# server of its own the test does not run, and a test script started without the runner stops
# before it does anything. Needs no X server: Xvfb and the X tools are stand-ins that fail.
# Usage: runner_check.sh   (run by ctest as window.runner)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$work/bin"
for tool in xdotool xwininfo xprop import; do
  printf '#!/bin/sh\necho "%s was called" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
done
printf '#!/bin/sh\necho "Fatal server error: no screens found (stand-in)" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/"*

# The test the runner is given records where it ran, and does nothing else.
probe="$work/probe_test.sh"
printf 'echo "ran on ${DISPLAY:-no display}" >"%s/ran"\n' "$work" >"$probe"

# --- Xvfb cannot start: a failure that says so, whatever DISPLAY the caller has ---
for inherited in :0 localhost:1 unset; do
  rm -f "$work/ran"
  status=0
  display=("DISPLAY=$inherited")
  [ "$inherited" = unset ] && display=(-u DISPLAY)
  # A process group of its own: a runner that signalled its whole group would end only itself.
  env "${display[@]}" PATH="$work/bin:$PATH" \
    setsid -w bash "$here/run_under_xvfb.sh" "$probe" /bin/true >"$work/out" 2>&1 || status=$?
  case=$inherited
  [ "$status" = 1 ] || fail "DISPLAY=$case: status $status, not 1: $(cat "$work/out")"
  [ ! -e "$work/ran" ] || fail "DISPLAY=$case: the test ran ($(cat "$work/ran"))"
  grep -q "could not start an X server of the test's own" "$work/out" ||
    fail "DISPLAY=$case: no clear message: $(cat "$work/out")"
  grep -q "no screens found (stand-in)" "$work/out" ||
    fail "DISPLAY=$case: Xvfb's own words are not shown: $(cat "$work/out")"
done

# --- a test script started without the runner, or on a server that is not the runner's ---
alive=$$
none=$(bash -c 'source "$1/lib.sh" >/dev/null 2>&1; unused_display' _ "$here" 2>/dev/null || true)
while IFS='|' read -r what display own server; do
  status=0
  rm -f "$work/called"
  env -u ONIRKA_TEST_DISPLAY -u ONIRKA_TEST_SERVER PATH="$work/bin:$PATH" DISPLAY="$display" \
    ${own:+ONIRKA_TEST_DISPLAY=$own} ${server:+ONIRKA_TEST_SERVER=$server} WORK="$work" \
    ONIRKA=/bin/true bash "$here/search_test.sh" >"$work/out" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "$what: status $status, not 1: $(cat "$work/out")"
  grep -q "run it through tests/window/run_under_xvfb.sh" "$work/out" ||
    fail "$what: no clear message: $(cat "$work/out")"
  [ ! -e "$work/called" ] || fail "$what: the test reached the display: $(cat "$work/called")"
done <<CASES
the caller's display|:0||
the runner's display named but not this one|:0|:1|$alive
a display that is no server's lock|$none|$none|$alive
CASES
echo "runner: no fallback to the caller's display"
