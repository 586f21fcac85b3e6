#!/usr/bin/env bash
# The hardening flags follow ONIRKA_HARDENING: on, every compile line has the stack protector
# and the checked functions and every link line the read-only relocations; off (a
# distribution's own flags instead), none of them reaches any compile or link line. Configures
# the tree twice without building it: the lines are all in compile_commands.json and the
# link.txt files once CMake has generated the build.
# Usage: hardening_test.sh CMAKE SOURCE_DIR
set -euo pipefail
cmake=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

compile_flags=(-fstack-protector-strong _FORTIFY_SOURCE)
link_flags=(relro -z,now)
for hardening in ON OFF; do
  build="$work/$hardening"
  "$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DONIRKA_HARDENING=$hardening >"$work/configure.log" 2>&1 ||
    fail "configure with ONIRKA_HARDENING=$hardening: $(tail -n 20 "$work/configure.log")"
  mapfile -t links < <(find "$build" -name link.txt)
  [ -s "$build/compile_commands.json" ] && [ ${#links[@]} -gt 0 ] ||
    fail "$hardening: no compile_commands.json or no link.txt"
  commands=$(grep -c '"command"' "$build/compile_commands.json")
  if [ $hardening = ON ]; then
    for flag in "${compile_flags[@]}"; do
      with=$(grep '"command"' "$build/compile_commands.json" | grep -c -F -- "$flag" || true)
      [ "$with" = "$commands" ] || fail "ON: $flag on $with of $commands compile lines"
    done
    for flag in "${link_flags[@]}"; do
      for link in "${links[@]}"; do
        # Static libraries are archived, not linked.
        grep -q ' -o \| -shared ' "$link" || continue
        grep -q -F -- "$flag" "$link" || fail "ON: $flag missing from ${link#"$build"/}"
      done
    done
  else
    for flag in "${compile_flags[@]}" "${link_flags[@]}" -fstack-protector; do
      ! grep -q -F -- "$flag" "$build/compile_commands.json" ||
        fail "OFF: $flag on a compile line: $(grep -m1 -F -- "$flag" "$build/compile_commands.json")"
      for link in "${links[@]}"; do
        ! grep -q -F -- "$flag" "$link" || fail "OFF: $flag in ${link#"$build"/}"
      done
    done
  fi
  echo "ONIRKA_HARDENING=$hardening: $commands compile lines, ${#links[@]} link lines as expected"
done
