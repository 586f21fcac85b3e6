#!/usr/bin/env bash
# The program's figures next to this machine's floors, on a virtual display of its own:
# exec -> first frame, the CPU and the page faults it took, peak memory and private memory (floor:
# a bare Xlib window opened and presented once; peer: a window of the same shape made with FLTK,
# where its development files are installed), idle CPU with the marquee running (floor: a bare
# Xlib window repainting a 268 x 18 rectangle every 50 ms), a key release on the full dictionary
# and one marquee tick; then where the program's own start-up time, faults and memory go,
# milestone by milestone, and its resident memory mapping by mapping against the floor's.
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
# The peer is measured only where FLTK can be built against; the rest does without it.
peer=""
if command -v fltk-config >/dev/null &&
  # shellcheck disable=SC2046
  c++ -O2 -o "$work/fltk_window" "$here/fltk_window.cpp" $(fltk-config --use-images --ldflags) \
    2>"$work/fltk_build.log"; then
  peer="$work/fltk_window"
  peer_args=("$here/../resources/pictures/G2.jpg" "$here/../resources/dictionary/symbols.txt")
fi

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
# What the process costs beyond the pages it shares with others (libraries, fonts, caches).
private_mb() {
  awk '/^Private_(Clean|Dirty):/ { s += $2 } END { printf "%.1f", s / 1024 }' \
    "/proc/$1/smaps_rollup"
}
# Resident and private kB by what is mapped: the heap, anonymous memory, the shared image, the
# executable, each library by name, fonts, locale files and fontconfig's caches.
mappings() {
  awk -v exe="$2" '/^[0-9a-f]+-[0-9a-f]+ / {
      name = $6
      if (name == "") name = "anonymous"
      else if (name == exe) name = "the executable"
      else if (name ~ /^\/SYSV/) name = "MIT-SHM image"
      else if (name ~ /\.(ttf|otf|pfb)$/) name = "font files"
      else if (name ~ /fontconfig.*cache/) name = "fontconfig caches"
      else if (name ~ /\/locale\//) name = "locale files"
      else if (name ~ /^\[/) gsub(/[][]/, "", name)
      else { sub(/.*\//, "", name); sub(/\.so.*/, "", name) }
    }
    /^Rss:/ { rss[name] += $2 }
    /^Private_(Clean|Dirty):/ { own[name] += $2 }
    END { for (n in rss) if (rss[n] > 0) printf "%s\t%d\t%d\n", n, rss[n], own[n] }' \
    "/proc/$1/smaps"
}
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
# Start-up: the programs in turn, the order turned every round.
for which in program bare peer; do : >"$work/${which}_ms" >"$work/${which}_cpu" >"$work/${which}_faults"; done
: >"$work/milestones"
all=(program bare)
[ -n "$peer" ] && all+=(peer)
for i in $(seq "$runs"); do
  shift_by=$((i % ${#all[@]}))
  order=("${all[@]:shift_by}" "${all[@]:0:shift_by}")
  for which in "${order[@]}"; do
    case $which in
      program) read -r ms pid exec_us < <(start "$work/errors" "$program") ;;
      bare) read -r ms pid exec_us < <(start "$work/errors" "$work/bare_window" once) ;;
      peer) read -r ms pid exec_us < <(start "$work/errors" "$peer" "${peer_args[@]}") ;;
    esac
    [ "$ms" = timeout ] && { stop "$pid"; cat "$work/errors" >&2; exit 1; }
    echo "$ms" >>"$work/${which}_ms"
    # The frame may be seen before the program has written its last milestone.
    sleep 0.3
    stop "$pid"
    if [ "$which" = program ]; then
      # "onirka: startup NAME ABS_US +MS cpu CPU faults N peak KB"
      awk -v exec_us="$exec_us" '$2 == "startup" {
          name = $3; for (f = 4; f <= NF - 8; ++f) name = name " " $f
          printf "%s\t%.1f\t%s\t%s\t%.1f\n", name, ($(NF - 7) - exec_us) / 1000, $(NF - 4),
            $(NF - 2), $NF / 1024 }' "$work/errors" >>"$work/milestones"
      awk '$2 == "startup" && $3 == "first" && $4 == "frame" { print $(NF - 4) }' "$work/errors" \
        >>"$work/program_cpu"
      awk '$2 == "startup" && $3 == "first" && $4 == "frame" { print $(NF - 2) }' "$work/errors" \
        >>"$work/program_faults"
    else
      awk '$1 == "bare:" || $1 == "fltk:" { print $3 }' "$work/errors" >>"$work/${which}_cpu"
      awk '$1 == "bare:" || $1 == "fltk:" { print $5 }' "$work/errors" >>"$work/${which}_faults"
    fi
  done
done
for which in program bare peer; do
  for figure in ms cpu faults; do
    declare "first_${which}_${figure}=$(median <"$work/${which}_${figure}")"
  done
done

if [ "$only" != startup ]; then
  # Peak memory once the controls are shown (the reveal comes at 3 s). Then idle CPU over the
  # same 10 s for the program and the repainting floor, run side by side, so that what else the
  # machine does at that time weighs on both.
  read -r _ pid _ < <(start /dev/null "$work/bare_window" once)
  sleep 4
  bare_mb=$(hwm_mb "$pid")
  bare_private=$(private_mb "$pid")
  mappings "$pid" "$work/bare_window" >"$work/bare_mappings"
  stop "$pid"
  peer_mb=-
  peer_private=-
  if [ -n "$peer" ]; then
    read -r _ pid _ < <(start /dev/null "$peer" "${peer_args[@]}")
    sleep 4
    peer_mb=$(hwm_mb "$pid")
    peer_private=$(private_mb "$pid")
    stop "$pid"
  fi
  read -r _ pid _ < <(start /dev/null "$program")
  read -r _ bare_pid _ < <(start /dev/null "$work/bare_window" repaint)
  sleep 4
  mb=$(hwm_mb "$pid")
  private=$(private_mb "$pid")
  mappings "$pid" "$program" >"$work/program_mappings"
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

row() { printf '%-38s %-12s %-12s %-9s %-14s %s\n' "$@"; }
peer_or() { if [ -n "$peer" ]; then echo "$1"; else echo -; fi; }
printf '\n'
row "Figure" "Onirka" "Floor" "Ratio" "Peer (FLTK)" "Ratio to peer"
row "Exec to first frame (median of $runs)" "$first_program_ms ms" "$first_bare_ms ms" \
  "$(ratio "$first_program_ms" "$first_bare_ms")" "$(peer_or "$first_peer_ms ms")" "$(ratio "$first_program_ms" "$(peer_or "$first_peer_ms")")"
row "CPU used up to the first frame" "$first_program_cpu ms" "$first_bare_cpu ms" \
  "$(ratio "$first_program_cpu" "$first_bare_cpu")" "$(peer_or "$first_peer_cpu ms")" "$(ratio "$first_program_cpu" "$(peer_or "$first_peer_cpu")")"
row "Page faults up to the first frame" "$first_program_faults" "$first_bare_faults" \
  "$(ratio "$first_program_faults" "$first_bare_faults")" "$(peer_or "$first_peer_faults")" "$(ratio "$first_program_faults" "$(peer_or "$first_peer_faults")")"
if [ "$only" != startup ]; then
  row "Peak memory (VmHWM)" "$mb MB" "$bare_mb MB" "$(ratio "$mb" "$bare_mb")" \
    "$(peer_or "$peer_mb MB")" "$(ratio "$mb" "$(peer_or "$peer_mb")")"
  row "Private memory (smaps_rollup)" "$private MB" "$bare_private MB" \
    "$(ratio "$private" "$bare_private")" "$(peer_or "$peer_private MB")" "$(ratio "$private" "$(peer_or "$peer_private")")"
  row "Idle CPU with the marquee (10 s)" "$cpu %" "$bare_cpu %" "$(ratio "$cpu" "$bare_cpu")" \
    "-" "(floor: 268 x 18 / 50 ms)"
  row "... with the accessibility bus" "$bus_cpu %" "$bare_cpu %" "$(ratio "$bus_cpu" "$bare_cpu")" "-" "-"
  row "CPU a typed letter, screen reader on" "${typing_cpu:--}" "-" "-" "-" "-"
  row "Key release, text that fits nothing" "$key_release" "-" "-" "-" "-"
  row "One marquee tick" "$tick" "-" "-" "-" "-"
fi
printf '\nOnirka start-up milestones, medians of %s runs (the floor: %s ms, %s CPU ms, %s faults):\n' \
  "$runs" "$first_bare_ms" "$first_bare_cpu" "$first_bare_faults"
printf '  %-26s %14s %12s %12s %12s\n' "" "ms after exec" "CPU ms used" "page faults" "peak MB"
awk -F '\t' '!($1 in seen) { seen[$1] = 1; print $1 }' "$work/milestones" | while IFS= read -r name; do
  figures=()
  for column in 2 3 4 5; do
    figures+=("$(awk -F '\t' -v n="$name" -v c="$column" '$1 == n { print $c }' "$work/milestones" | median)")
  done
  printf '  %-26s %14s %12s %12s %12s\n' "$name" "${figures[@]}"
done
printf '  %-26s %14s\n' "first frame on screen" "$first_program_ms"

if [ "$only" != startup ]; then
  # Where the resident memory is, against the floor's: what the program has and the floor has
  # not is what its peak is made of.
  printf '\nResident memory after the reveal, kB (private kB in brackets), largest first:\n'
  printf '  %-26s %18s %18s %10s\n' "mapping" "Onirka" "floor" "more"
  awk -F '\t' 'FNR == NR { brss[$1] = $2; bown[$1] = $3; next }
    { printf "%s\t%d\t%d\t%d\t%d\n", $1, $2, $3, brss[$1], bown[$1]; seen[$1] = 1 }
    END { for (n in brss) if (!(n in seen)) printf "%s\t0\t0\t%d\t%d\n", n, brss[n], bown[n] }' \
    "$work/bare_mappings" "$work/program_mappings" | sort -t "$(printf '\t')" -k2,2nr |
    awk -F '\t' '{ printf "  %-26s %9d (%6d) %9d (%6d) %+10d\n", $1, $2, $3, $4, $5, $2 - $4
        t2 += $2; t3 += $3; t4 += $4; t5 += $5 }
      END { printf "  %-26s %9d (%6d) %9d (%6d) %+10d\n", "all", t2, t3, t4, t5, t2 - t4 }'
fi
