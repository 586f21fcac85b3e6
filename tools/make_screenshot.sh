#!/usr/bin/env bash
# Makes the screenshots the README and software centres show, as the program draws them:
# docs/screenshot-revealed.png, the window just revealed and ready for a search, and
# docs/screenshot.png, the same window with the symbol KOT looked up.
#   bash tools/make_screenshot.sh [build-dir]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  TMPDIR=$(mktemp -d) "$1" & pid=$!
  sleep 3.6
  window=$(xdotool search --class onirka | head -n1)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "384x308+$X+$Y" +repage "$2/revealed.png"
  xdotool type --delay 60 "kot"
  sleep 0.6
  import -window root -crop "384x308+$X+$Y" +repage "$2/looked-up.png"
  kill "$pid"
' _ "$build/onirka" "$work"
for shot in revealed:docs/screenshot-revealed.png looked-up:docs/screenshot.png; do
  out=${shot#*:}
  convert "$work/${shot%%:*}.png" -strip -define png:compression-level=9 "$out"
  echo "wrote $out ($(stat -c %s "$out") bytes)"
done
