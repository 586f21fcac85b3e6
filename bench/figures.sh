#!/usr/bin/env bash
# The program's figures next to this machine's floors, on a virtual display:
# start-up to the first frame and peak memory (floor: a bare SDL window opened and presented
# once), idle CPU with the marquee running (floor: a bare SDL window repainting a 268 x 18
# rectangle every 50 ms), a key release on the full dictionary and one marquee tick.
#   bash bench/figures.sh BUILD
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
cc -O2 -o "$work/bare_window" "$here/bare_window.c" $(pkg-config --cflags --libs sdl2)
cc -O2 -o "$work/first_frame" "$here/first_frame.c" -lX11

key_release=$("$build/bench/search_bench" --benchmark_filter=FitsNothing 2>/dev/null |
  awk '/KeyRelease/ { print $2, $3 }')
tick=$("$build/bench/marquee_bench" --benchmark_filter='MarqueeTick/1$' 2>/dev/null |
  awk '/MarqueeTick/ { print $2, $3 }')

xvfb-run -a -s "-screen 0 1024x768x24" bash -s "$build/onirka" "$work" <<'INNER' >"$work/figures"
program=$1
work=$2
export TMPDIR="$work"
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hwm_mb() { awk '/VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
# Start-up to the first frame, median of five, then peak memory of the last run after 4 s.
startup() {
  local times=() pid
  for i in 1 2 3 4 5; do
    read -r ms pid < <("$work/first_frame" "$@")
    times+=("$ms")
    if [ "$i" != 5 ]; then kill "$pid"; wait "$pid" 2>/dev/null || true; sleep 0.3; fi
  done
  sleep 4
  echo "$(printf '%s\n' "${times[@]}" | median) $(hwm_mb "$pid") $pid"
}
idle_cpu() {
  local pid=$1 before after
  before=$(cpu_ticks "$pid"); sleep 10; after=$(cpu_ticks "$pid")
  awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", d / hz * 10 }'
}
read -r ms mb pid < <(startup "$program")
cpu=$(idle_cpu "$pid"); kill "$pid"; wait "$pid" 2>/dev/null || true
read -r bare_ms bare_mb bare_pid < <(startup "$work/bare_window" once)
kill "$bare_pid"; wait "$bare_pid" 2>/dev/null || true
"$work/bare_window" repaint & repaint_pid=$!
sleep 2
bare_cpu=$(idle_cpu "$repaint_pid"); kill "$repaint_pid"; wait "$repaint_pid" 2>/dev/null || true
echo "$ms $mb $cpu $bare_ms $bare_mb $bare_cpu"
INNER
read -r ms mb cpu bare_ms bare_mb bare_cpu <"$work/figures"
printf '\n%-40s %-16s %s\n' "Figure" "Onirka" "Floor (bare SDL window)"
printf '%-40s %-16s %s\n' "Start-up to the first frame (median)" "$ms ms" "$bare_ms ms"
printf '%-40s %-16s %s\n' "Peak memory (VmHWM)" "$mb MB" "$bare_mb MB"
printf '%-40s %-16s %s\n' "Idle CPU with the marquee (10 s)" "$cpu %" "$bare_cpu % (268 x 18 every 50 ms)"
printf '%-40s %-16s %s\n' "Key release, text that fits nothing" "$key_release" "-"
printf '%-40s %-16s %s\n' "One marquee tick" "$tick" "-"
