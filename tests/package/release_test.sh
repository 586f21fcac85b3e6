#!/usr/bin/env bash
# The built program answers its options without any display, and every file that ships with
# it names the same release: --version, the metainfo's newest release, the Debian changelog's
# newest entry and both manual pages (a version bumped in one place and forgotten in another
# is what a distribution's reviewer rejects first).
# Usage: release_test.sh PROGRAM SOURCE_DIR PROJECT_VERSION
set -euo pipefail
program=$1
src=$2
project_version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

usage="Usage: onirka [--help | --version]"

# Each case: arguments, expected status, first line of stdout, how the first line of stderr
# begins, and the number of lines on stderr.
while IFS=';' read -r args status out err errlines; do
  # shellcheck disable=SC2086  # the arguments split on purpose
  env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work" "$program" $args >"$work/out" 2>"$work/err" &&
    got=0 || got=$?
  [ "$got" = "$status" ] || fail "onirka $args: status $got, not $status; stderr: $(cat "$work/err")"
  [ "$(head -n1 "$work/out")" = "$out" ] || fail "onirka $args: stdout begins '$(head -n1 "$work/out")', not '$out'"
  [[ "$(head -n1 "$work/err")" == "$err"* ]] || fail "onirka $args: stderr begins '$(head -n1 "$work/err")', not '$err'"
  [ "$(wc -l <"$work/err")" = "$errlines" ] || fail "onirka $args: $(wc -l <"$work/err") lines on stderr, not $errlines"
done <<CASES
--help;0;$usage;;0
-h;0;$usage;;0
--version --help;0;onirka $project_version;;0
--bogus;2;;onirka: unrecognised option '--bogus';2
kot;2;;onirka: unexpected argument 'kot';2
CASES

# An answer that cannot be written is an error, not a silent success.
if [ -w /dev/full ]; then
  st=0
  "$program" --help >/dev/full 2>"$work/err" || st=$?
  [ "$st" = 1 ] || fail "onirka --help >/dev/full: status $st, not 1"
fi

# Nor is an answer to a closed standard output, though the program fills the gap at start.
st=0
"$program" --version >&- 2>"$work/err" || st=$?
[ "$st" = 1 ] || fail "onirka --version >&-: status $st, not 1"
grep -q "cannot write to standard output" "$work/err" ||
  fail "onirka --version >&-: stderr is '$(cat "$work/err")'"

version=$("$program" --version | sed -n 's/^onirka //p')
[ -n "$version" ] || fail "no version from --version"

metainfo="$src/resources/onirka.metainfo.xml"
release=$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' "$metainfo")
release_version=$(sed 's/.*version="\([^"]*\)".*/\1/' <<<"$release")
release_date=$(sed 's/.*date="\([^"]*\)".*/\1/' <<<"$release")
[ "$release_version" = "$version" ] ||
  fail "the metainfo's newest release is '$release_version', the program is $version"

changelog="$src/resources/debian/changelog"
changelog_version=$(sed -n '1s/^onirka (\([^)]*\)).*/\1/p' "$changelog")
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is '$changelog_version', the program is $version"
changelog_date=$(date -u -d "$(sed -n '0,/^ -- /s/^ -- .*>  //p' "$changelog")" +%F 2>/dev/null || true)
[ "$changelog_date" = "$release_date" ] ||
  fail "the changelog's newest entry is dated '$changelog_date', the metainfo's release $release_date"

for page in "$src"/resources/man/onirka.1 "$src"/resources/man/onirka.pl.1; do
  th=$(grep -m1 '^\.TH ' "$page")
  expected=".TH ONIRKA 1 $release_date \"onirka $version\""
  [ "${th#"$expected"}" != "$th" ] || fail "$(basename "$page") has '$th', not '$expected ...'"
done

[ "$failures" = 0 ] || exit 1
echo "PASS: options answer without a display; version $version of $release_date everywhere"
