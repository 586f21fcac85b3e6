#!/usr/bin/env bash
# The long run and the memcheck run of the real program, each on its own virtual X server.
# Usage: soak.sh BUILD SECONDS   (BUILD holds a normal build's onirka; SECONDS of long run)
# Logs, memory samples and pictures of a failure are kept in BUILD/soak/.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD SECONDS" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
program="$build/onirka"
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }
for tool in valgrind md5sum awk; do
  command -v "$tool" >/dev/null || { echo "missing $tool (run scripts/setup.sh)" >&2; exit 1; }
done
# memcheck cannot run a program built with AddressSanitizer, and a sanitizer's own allocator
# would hide what the long run measures.
if nm "$program" 2>/dev/null | grep -q '__asan_init\|__lsan_init\|__tsan_init\|__msan_init'; then
  echo "$program is built with a sanitizer; the long run needs a normal build" >&2
  exit 1
fi
out="$build/soak"
rm -rf "$out"
mkdir -p "$out"
export SOAK_SECONDS=$2 SOAK_OUT=$out
started=$(date +%s)

echo "== long run: $SOAK_SECONDS s"
bash "$root/tests/window/run_under_xvfb.sh" "$root/tests/window/soak_run.sh" "$program"

echo "== memcheck: start, one search, close"
bash "$root/tests/window/run_under_xvfb.sh" "$root/tests/window/valgrind_run.sh" "$program"

echo "== soak passed in $(($(date +%s) - started)) s"
