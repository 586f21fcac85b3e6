#!/usr/bin/env bash
# The program as a user gets it from the package: started from its installed path it must
# open its own window, with everything it shows built into it, and close cleanly.
# Run by scripts/package_check.sh through run_under_xvfb.sh, not by ctest: it needs the
# package installed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

start_program
read -r x y w h < <(window_geometry)
[ "$w" = 384 ] && [ "$h" = 308 ] || fail "window is ${w}x${h}, not 384x308"
title=$(xdotool getwindowname "$WINDOW")
[ "$title" = "Onirka" ] || fail "title is '$title', not Onirka"
# Desktops match the window to its entry through StartupWMClass=onirka.
xprop -id "$WINDOW" WM_CLASS | grep -q '"onirka"' ||
  fail "WM_CLASS is $(xprop -id "$WINDOW" WM_CLASS), not onirka"
# Borderless: the Motif hints ask a window manager for no decorations (flag 0x2, value 0).
hints=$(xprop -id "$WINDOW" _MOTIF_WM_HINTS)
echo "$hints" | grep -Eq '= 0x[0-9a-f]*[2367abef], 0x[0-9a-f]+, 0x0,' ||
  fail "window asks for a frame: $hints"

# The reveal draws the bars from the built-in form: white frames around black.
wait_for_reveal

focus_window
xdotool key alt+F4
wait_for_exit 2 || { stop_program; fail "Alt+F4 did not close the installed program"; }
[ "$EXIT_STATUS" = 0 ] || fail "the program ended with status $EXIT_STATUS; stderr: $(cat "$WORK/stderr")"
[ -s "$WORK/stderr" ] && fail "the program wrote to stderr: $(cat "$WORK/stderr")"
echo "PASS: installed program opened a ${w}x${h} window titled $title and closed"
