#!/usr/bin/env bash
# The program's figures next to this machine's floors, on a virtual display of its own:
# exec -> first frame and peak memory (floor: a bare Xlib window opened and presented once), idle
# CPU with the marquee running (floor: a bare Xlib window repainting a 268 x 18 rectangle every
# 50 ms), a key release on the full dictionary and one marquee tick; then where the program's own
# start-up time goes, milestone by milestone.
#   bash bench/figures.sh BUILD [startup]
# "startup" measures the start-up alone. RUNS (default 9) sets the number of alternating runs.
#
# The server is started with -noreset, as a desktop's server never resets between programs:
# without it every program pays a server reset inside its first connection, which hides the
# difference being measured. The two programs are started in turn, so a busy moment of the
# machine falls on both, and each figure is the median of its runs.
set -euo pipefail
build=$(realpath "${1:-build}")
only=${2:-all}
runs=${RUNS:-9}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/onirka"
[ -x "$program" ] || { echo "figures: $program is not built" >&2; exit 1; }
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck disable=SC2046
cc -O2 -o "$work/bare_window" "$here/bare_window.c" -lX11
cc -O2 -o "$work/first_frame" "$here/first_frame.c" -lX11 -lXdamage

if [ "$only" != startup ]; then
  key_release=$("$build/bench/search_bench" --benchmark_filter=FitsNothing 2>/dev/null |
    awk '/KeyRelease/ { print $2, $3 }')
  tick=$("$build/bench/marquee_bench" --benchmark_filter='MarqueeTick/1$' 2>/dev/null |
    awk '/MarqueeTick/ { print $2, $3 }')
fi

# A server of our own; -displayfd tells us its number once it accepts connections.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "figures: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
export TMPDIR="$work"

median() { sort -g | awk '{ a[NR] = $1 } END { if (NR) print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }
# Nanoseconds on a CPU, all the process's threads: the clock ticks of /proc/PID/stat count 10 ms
# each, as coarse as the whole idle figure.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
# The share of one CPU over 10 s between two readings of cpu_ns.
percent() { awk -v d=$(($2 - $1)) 'BEGIN { printf "%.3f", d / 1e9 * 10 }'; }
# Both serve the session started for the screen reader's bus too.
export -f cpu_ns percent
hwm_mb() { awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# A started program is not our child: wait for it to be gone (or left as a zombie) by polling.
stop() {
  kill "$1" 2>/dev/null || true
  while [ -e "/proc/$1" ] && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ]; do
    sleep 0.02
  done
}
# Starts a program under the watcher; prints "MS PID EXEC_US", the program's stderr to $1.
start() {
  local errors=$1
  shift
  ONIRKA_STARTUP_TRACE=1 "$work/first_frame" "$@" 2>"$errors"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f x", a / b; else print "-" }'; }

# Start-up: the two programs in turn, the order swapped every round.
: >"$work/program_ms"
: >"$work/bare_ms"
: >"$work/milestones"
: >"$work/program_cpu"
: >"$work/bare_cpu"
for i in $(seq "$runs"); do
  order=(program bare)
  [ $((i % 2)) = 0 ] && order=(bare program)
  for which in "${order[@]}"; do
    if [ "$which" = program ]; then
      read -r ms pid exec_us < <(start "$work/trace" "$program")
      [ "$ms" = timeout ] && { stop "$pid"; cat "$work/trace" >&2; exit 1; }
      echo "$ms" >>"$work/program_ms"
    else
      read -r ms pid exec_us < <(start "$work/bare_errors" "$work/bare_window" once)
      [ "$ms" = timeout ] && { stop "$pid"; exit 1; }
      echo "$ms" >>"$work/bare_ms"
    fi
    # The frame may be seen before the program has written its last milestone.
    sleep 0.3
    stop "$pid"
    if [ "$which" = program ]; then
      awk -v exec_us="$exec_us" '$2 == "startup" {
          name = $3; for (f = 4; f <= NF - 4; ++f) name = name " " $f
          printf "%s\t%.1f\t%s\n", name, ($(NF - 3) - exec_us) / 1000, $NF }' "$work/trace" \
        >>"$work/milestones"
      awk '$2 == "startup" && $3 == "first" { print $NF }' "$work/trace" >>"$work/program_cpu"
    else
      awk '$1 == "bare:" { print $3 }' "$work/bare_errors" >>"$work/bare_cpu"
    fi
  done
done
ms=$(median <"$work/program_ms")
bare_ms=$(median <"$work/bare_ms")
cpu_ms=$(median <"$work/program_cpu")
bare_cpu_ms=$(median <"$work/bare_cpu")

if [ "$only" != startup ]; then
  # Peak memory once the controls are shown (the reveal comes at 3 s). Then idle CPU over the
  # same 10 s for the program and the repainting floor, run side by side, so that what else the
  # machine does at that time weighs on both.
  read -r _ pid _ < <(start /dev/null "$work/bare_window" once)
  sleep 4
  bare_mb=$(hwm_mb "$pid")
  stop "$pid"
  read -r _ pid _ < <(start /dev/null "$program")
  read -r _ bare_pid _ < <(start /dev/null "$work/bare_window" repaint)
  sleep 4
  mb=$(hwm_mb "$pid")
  before=$(cpu_ns "$pid")
  bare_before=$(cpu_ns "$bare_pid")
  sleep 10
  after=$(cpu_ns "$pid")
  bare_after=$(cpu_ns "$bare_pid")
  stop "$pid"
  stop "$bare_pid"
  cpu=$(percent "$before" "$after")
  bare_cpu=$(percent "$bare_before" "$bare_after")
  # The same with a screen reader's bus running: the program then serves it from its loop.
  bus_cpu=-
  if command -v dbus-run-session >/dev/null && [ -x /usr/libexec/at-spi-bus-launcher ]; then
    bus_cpu=$(TMPDIR="$work/" GSETTINGS_BACKEND=memory dbus-run-session -- bash -c '
      /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
      launcher=$!
      # The program loads its screen-reader support only once the service says one is active.
      for _ in $(seq 50); do
        dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus \
          org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
          variant:boolean:true >/dev/null 2>&1 && break
        sleep 0.1
      done
      "$1" >/dev/null 2>&1 &
      pid=$!
      sleep 4
      before=$(cpu_ns $pid)
      sleep 10
      after=$(cpu_ns $pid)
      # Typing with a listener that hears what a screen reader hears: every key and the
      # events of the field, the list and the description. CPU milliseconds per letter.
      typing=-
      if /usr/bin/python3 -c "import pyatspi" 2>/dev/null; then
        /usr/bin/python3 -c "
import pyatspi
from gi.repository import GLib
def nothing(event): return False
pyatspi.Registry.registerKeystrokeListener(nothing, mask=pyatspi.allModifiers(),
    kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT))
for kind in (\"object:text-changed\", \"object:selection-changed\", \"object:state-changed\",
             \"object:announcement\", \"object:property-change\", \"window\"):
    pyatspi.Registry.registerEventListener(nothing, kind)
loop = GLib.MainLoop(); GLib.timeout_add(12000, loop.quit); loop.run()
" >/dev/null 2>&1 &
        listener=$!
        sleep 1
        window=$(xdotool search --limit 1 --class onirka 2>/dev/null | head -n 1)
        xdotool windowfocus --sync "$window" 2>/dev/null
        letters=kotsowapiesdomrybalas
        typed_before=$(cpu_ns $pid)
        xdotool type --delay 150 "$letters"
        sleep 1
        typed_after=$(cpu_ns $pid)
        typing=$(awk -v d=$((typed_after - typed_before)) -v n=${#letters} \
          "BEGIN { printf \"%.1f ms\", d / 1e6 / n }")
        kill $listener 2>/dev/null
      fi
      kill $pid $launcher
      wait $pid 2>/dev/null
      echo "$(percent $before $after) $typing"
    ' _ "$program" 2>/dev/null) || bus_cpu=-
  fi
  typing_cpu=$(echo "$bus_cpu" | cut -s -d" " -f2-)
  bus_cpu=${bus_cpu%% *}
fi

printf '\n%-38s %-14s %-30s %s\n' "Figure" "Onirka" "Floor (bare Xlib window)" "Ratio"
printf '%-38s %-14s %-30s %s\n' "Exec to first frame (median of $runs)" "$ms ms" "$bare_ms ms" \
  "$(ratio "$ms" "$bare_ms")"
printf '%-38s %-14s %-30s %s\n' "CPU used up to the first frame" "$cpu_ms ms" "$bare_cpu_ms ms" \
  "$(ratio "$cpu_ms" "$bare_cpu_ms")"
if [ "$only" != startup ]; then
  printf '%-38s %-14s %-30s %s\n' "Peak memory (VmHWM)" "$mb MB" "$bare_mb MB" \
    "$(ratio "$mb" "$bare_mb")"
  printf '%-38s %-14s %-30s %s\n' "Idle CPU with the marquee (10 s)" "$cpu %" \
    "$bare_cpu % (268 x 18 / 50 ms)" "$(ratio "$cpu" "$bare_cpu")"
  printf '%-38s %-14s %-30s %s\n' "... with the accessibility bus" "$bus_cpu %" \
    "$bare_cpu % (268 x 18 / 50 ms)" "$(ratio "$bus_cpu" "$bare_cpu")"
  printf '%-38s %-14s %-30s %s\n' "CPU a typed letter, screen reader on" "${typing_cpu:--}" "-" "-"
  printf '%-38s %-14s %-30s %s\n' "Key release, text that fits nothing" "$key_release" "-" "-"
  printf '%-38s %-14s %-30s %s\n' "One marquee tick" "$tick" "-" "-"
fi
printf '\nOnirka start-up milestones, medians of %s runs:\n' "$runs"
printf '  %-26s %14s %14s\n' "" "ms after exec" "CPU ms used"
awk -F '\t' '!($1 in seen) { seen[$1] = 1; print $1 }' "$work/milestones" | while IFS= read -r name; do
  wall=$(awk -F '\t' -v n="$name" '$1 == n { print $2 }' "$work/milestones" | median)
  cpu=$(awk -F '\t' -v n="$name" '$1 == n { print $3 }' "$work/milestones" | median)
  printf '  %-26s %14s %14s\n' "$name" "$wall" "$cpu"
done
printf '  %-26s %14s\n' "first frame on screen" "$ms"
