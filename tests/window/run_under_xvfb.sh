#!/usr/bin/env bash
# Runs one real-window test script on a private virtual X server.
# Usage: run_under_xvfb.sh TEST_SCRIPT PROGRAM
set -euo pipefail
script=$1
program=$2
for tool in Xvfb xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/setup.sh)"; exit 1; }
done
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'kill "${xvfb:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
# A display number of our own, so tests never meet another X server (nor one named by an
# inherited DISPLAY).
start_xvfb 90 140 "$work/xvfb.log" -screen 0 1024x768x24 -noreset ||
  { echo "could not start Xvfb"; exit 1; }
xvfb=$XVFB_PID
export DISPLAY="$XVFB_DISPLAY" ONIRKA="$program" WORK="$work" TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
bash "$script"
