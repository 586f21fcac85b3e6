#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for SECONDS seconds on a
# private copy of its seeds (the committed corpus and the shipped files it starts from stay as
# they are). Fails when any target finds a crash, a leak, a timeout or a sanitizer report; the
# input that did it is kept under build-fuzz/findings/.
#   usage: scripts/fuzz.sh SECONDS
set -euo pipefail

seconds=${1:?usage: scripts/fuzz.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
findings="$build/findings"
targets=(string_list cp1250 design jpeg icon accessibility at_status)
jobs=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/onirka-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

# -O1 keeps the build short and the stacks readable; assertions stay on.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DONIRKA_FUZZ=ON -DONIRKA_WERROR=ON -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_FLAGS="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$build" --target onirka_fuzzers -j "$jobs" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }

rm -rf "$findings"
mkdir -p "$findings"

export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1"

# Text reaching the edges is short, and each byte there costs a table search (traced by the
# fuzzer's comparison hooks): shorter inputs give the cp1250 target many more runs.
extra_options() {
  case $1 in
    cp1250) echo "-max_len=1024" ;;
  esac
}

# Seeds that are files the program ships, taken from where they are built in, so a seed never
# drifts from the real thing: no copy of them stays under fuzz/corpus/.
shipped_seeds() {
  case $1 in
    design) echo "$root/resources/forms/main_form.form" ;;
    icon) echo "$root/resources/icon/onirka.ico" ;;
  esac
}

run_target() {
  local name=$1
  local corpus="$work/$name/corpus"
  mkdir -p "$corpus"
  cp "$root/fuzz/corpus/$name/"* $(shipped_seeds "$name") "$corpus/"
  local rc=0
  # The target also runs in its own temporary directory: anything it writes stays out of the tree.
  (cd "$work/$name" && TMPDIR="$work/$name" "$build/fuzz/fuzz_$name" \
    -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" $(extra_options "$name") "$corpus") >"$work/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$work/$name.rc"
}

running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
for name in "${targets[@]}"; do
  log="$work/$name.log"
  rc=$(cat "$work/$name.rc" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  inputs=$(find "$work/$name/corpus" -type f | wc -l)
  if [ "$rc" -eq 0 ] && ! grep -qE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:' "$log"; then
    printf 'fuzz_%-12s ok      %9s runs in %ss, corpus %s inputs\n' "$name" "${runs:-?}" "$seconds" "$inputs"
  else
    failed=1
    cp "$log" "$findings/$name.log"
    what=$(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z -]+|runtime error: .*|deadly signal|uncaught exception' "$log" || echo "exit $rc")
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    printf 'fuzz_%-12s FAILED  %s; input %s; log %s\n' "$name" "$what" "${artifact:-none}" "$findings/$name.log"
  fi
done
exit "$failed"
