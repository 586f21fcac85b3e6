#!/usr/bin/env bash
# Started with standard descriptors closed (by a careless launcher or a daemon's child), the
# program must still show its window and end on SIGTERM. A broken font configuration makes
# fontconfig write a warning to "stderr" once the window is up: were descriptor 2 the X
# connection or a temporary file, the warning would go into it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# Malformed XML: fontconfig complains and goes on with its built-in defaults.
export FONTCONFIG_FILE="$WORK/broken-fonts.conf"
printf '<?xml version="1.0"?>\n<fontconfig><dir>/usr/share/fonts</di\n' >"$FONTCONFIG_FILE"

# Each case: the descriptors closed ("-" for none).
for closed in - 0 1 2 01 02 12 012; do
  redirections=""
  for fd in $(grep -o '[0-2]' <<<"$closed" || true); do redirections+=" $fd>&-"; done
  # The shell becomes the program, so its pid is the program's.
  bash -c "exec $redirections \"\$0\"" "$ONIRKA" >"$WORK/stdout" 2>"$WORK/stderr" &
  PROGRAM_PID=$!
  wait_for_window
  # The text, and with it the font configuration, loads just after the first frame: once the
  # program holds its first font file (open for reading, or mapped), the warning has been written.
  font_loaded() {
    program_running
    ls -l "/proc/$PROGRAM_PID/fd" 2>/dev/null | grep -q '\.ttf$' ||
      grep -q '\.ttf$' "/proc/$PROGRAM_PID/maps" 2>/dev/null
  }
  wait_until 10 "closed $closed: the first font to load" font_loaded
  # The fixture must really make fontconfig speak, or the cases prove nothing.
  if [ "$closed" = - ]; then
    grep -qi fontconfig "$WORK/stderr" || fail "the broken fonts.conf drew no warning"
  fi
  kill -TERM "$PROGRAM_PID"
  if ! wait_for_exit 5; then
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
    fail "closed $closed: SIGTERM did not end the program"
  fi
  [ "$EXIT_STATUS" = 0 ] || fail "closed $closed: exit status $EXIT_STATUS"
  leftover=$(ls "$TMPDIR")
  [ -z "$leftover" ] || fail "closed $closed: left $leftover"
  echo "closed $closed: window shown, ended on SIGTERM"
done
echo "PASS"
