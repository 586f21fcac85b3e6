#!/usr/bin/env bash
# Two monitors side by side on one screen: the window opens centred inside the primary one,
# never across the edge between them; with no primary, inside the one under the pointer.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_private_server -screen 0 2048x768x24 -noreset
# case | monitor names (a leading * marks the primary) | pointer x | expected left edge
while read -r what left right pointer expected; do
  xrandr --delmonitor left >/dev/null 2>&1 || true
  xrandr --delmonitor right >/dev/null 2>&1 || true
  xrandr --setmonitor "$left" 1024/270x768/203+0+0 none
  xrandr --setmonitor "$right" 1024/270x768/203+1024+0 none
  xdotool mousemove "$pointer" 300
  start_program
  wait_for_place "$expected" 230 "$what ($(xrandr --listmonitors | tr '\n' ' '))"
  stop_program
done <<'CASES'
primary-right left *right 100 1344
primary-left *left right 1500 320
pointer-right left right 1500 1344
CASES

# A primary monitor that another client declared off the screen shows nothing: the window opens
# as if there were none, inside the monitor under the pointer.
xrandr --delmonitor left >/dev/null 2>&1 || true
xrandr --delmonitor right >/dev/null 2>&1 || true
xrandr --setmonitor left 1024/270x768/203+0+0 none
xrandr --setmonitor '*off' 100/500x400/400+3000+3000 none
xdotool mousemove 100 300
start_program
wait_for_place 320 230 "with an off-screen primary"
stop_program
echo "PASS"
