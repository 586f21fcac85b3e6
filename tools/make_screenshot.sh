#!/usr/bin/env bash
# Makes docs/screenshot.png: the revealed window with a symbol looked up, as the program draws it.
#   bash tools/make_screenshot.sh [build-dir]
set -euo pipefail
build=${1:-build}
out=docs/screenshot.png
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  TMPDIR=$(mktemp -d) "$1" & pid=$!
  sleep 3.6
  window=$(xdotool search --class onirka | head -n1)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool type --delay 60 "kot"
  sleep 0.6
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "384x308+$X+$Y" +repage "$2"
  kill "$pid"
' _ "$build/onirka" "$out.tmp.png"
convert "$out.tmp.png" -strip -define png:compression-level=9 "$out"
rm -f "$out.tmp.png"
echo "wrote $out ($(stat -c %s "$out") bytes)"
