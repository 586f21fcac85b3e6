#!/usr/bin/env bash
# Runs one real-window test script on a private virtual X server.
# Usage: run_under_xvfb.sh TEST_SCRIPT PROGRAM
# The test gets a server of its own or does not run: the caller's display (an inherited DISPLAY,
# a developer's desktop) is never drawn on, typed into or read from, not even as a fallback.
set -euo pipefail
unset DISPLAY
script=$1
program=$2
for tool in Xvfb xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/setup.sh test)"; exit 1; }
done
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
# A display number of our own, so tests never meet another X server.
if ! start_xvfb 90 140 "$work/xvfb.log" -screen 0 1024x768x24 -noreset; then
  echo "FAIL: could not start an X server of the test's own (Xvfb on a free display from :90 to"
  echo ":140); the test does not run on any other display. Xvfb said:"
  sed 's/^/  /' "$work/xvfb.log" 2>/dev/null || true
  exit 1
fi
xvfb=$XVFB_PID
# lib.sh, sourced again by the test, checks that DISPLAY still names this server.
export DISPLAY="$XVFB_DISPLAY" ONIRKA_TEST_DISPLAY="$XVFB_DISPLAY" ONIRKA_TEST_SERVER="$XVFB_PID"
export ONIRKA="$program" WORK="$work" TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
# Each test has a server of its own and runs beside the others; one that changes something every
# run of it shares (the module fixture's folder in the build) is given a lock file, held until it
# ends, so that it waits for another run of itself, from this ctest or another one of this build.
if [ -z "${ONIRKA_TEST_LOCK:-}" ]; then
  bash "$script"
  exit
fi
exec {held}>>"$ONIRKA_TEST_LOCK"
flock -w 150 "$held" || { echo "FAIL: $ONIRKA_TEST_LOCK stayed locked for 150 s"; exit 1; }
# What the test leaves running must not hold the lock after it.
bash "$script" {held}>&-
