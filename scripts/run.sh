#!/usr/bin/env bash
# Starts the program. Without a display it runs on a virtual one for a few seconds and keeps
# screenshots of the splash and of the revealed window.
set -euo pipefail
build=${1:-build}
program="$build/onirka"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$program"
fi

shots="$build/screenshots"
mkdir -p "$shots"
echo "No display: running Onirka on a virtual display for six seconds; screenshots go to $shots/."
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" & pid=$!
  sleep 1.5; import -window root "$2/splash.png"
  sleep 3;   import -window root "$2/revealed.png"
  sleep 1.5; kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
' _ "$program" "$shots"
echo "Saved $shots/splash.png and $shots/revealed.png"
