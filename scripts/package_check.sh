#!/usr/bin/env bash
# Checks the Debian package that `make package` left in BUILD the way a distribution's
# reviewer and a user would meet it: the desktop entry and the metainfo validate, lintian
# finds nothing to object to (its whole report is printed), the icons, manual pages,
# copyright and changelog are in place, the dependencies were computed, the package installs
# with dpkg, the installed program answers --version and opens its window on a virtual
# display and closes, and the package removes again without a trace. The machine is left as
# it was found, also when a step fails. Stops with a message at the first problem.
# Usage: package_check.sh BUILD
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: package_check.sh BUILD}" && pwd)
cd "$root"

app_id=io.github.onirka.Onirka
started=$(date +%s.%N)
work=$(mktemp -d)
installed=0

fail() { echo "package check FAILED: $*" >&2; exit 1; }
step() { echo "== $*"; }

for tool in desktop-file-validate appstreamcli lintian dpkg dpkg-deb dpkg-query file Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || fail "missing $tool (run scripts/setup.sh)"
done

# dpkg needs root; CI is root, a developer needs password-less sudo.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    fail "installing the package needs root: run as root, or as a user with password-less sudo"
  fi
fi

cleanup() {
  if [ "$installed" = 1 ]; then
    echo "== removing the package after a failed step"
    "${as_root[@]}" dpkg -r onirka >/dev/null 2>&1 || echo "could not remove onirka: run dpkg -r onirka" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "desktop entry: desktop-file-validate resources/onirka.desktop"
out=$(desktop-file-validate resources/onirka.desktop 2>&1) || fail "desktop-file-validate: $out"
# It exits 0 on warnings and hints too; a clean entry prints nothing.
[ -z "$out" ] || fail "desktop-file-validate: $out"

step "metainfo: appstreamcli validate --no-net resources/onirka.metainfo.xml"
# --strict fails on warnings and infos as well, not only on errors.
appstreamcli validate --no-net --strict resources/onirka.metainfo.xml ||
  fail "appstreamcli rejected resources/onirka.metainfo.xml"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt: configure $build first"
deb="$build/onirka_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $deb: run make package BUILD=$build"
[ "$deb" -nt "$build/onirka" ] || fail "$deb is older than $build/onirka: run make package again"

step "contents of $(basename "$deb")"
listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb cannot read $deb"
icon_sizes=(16 22 24 32 48 64 128 256)
expected=(usr/bin/onirka
          "usr/share/applications/$app_id.desktop"
          "usr/share/metainfo/$app_id.metainfo.xml"
          usr/share/icons/hicolor/scalable/apps/onirka.svg
          usr/share/man/man1/onirka.1.gz
          usr/share/man/pl/man1/onirka.1.gz
          usr/share/doc/onirka/copyright
          usr/share/doc/onirka/changelog.gz
          "usr/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")/onirka/modules/onirka-accessibility.so")
for size in "${icon_sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/onirka.png"); done
for path in "${expected[@]}"; do
  grep -q " \./$path\$" <<<"$listing" || fail "the package lacks /$path"
done
dpkg-deb -x "$deb" "$work/root"
for size in "${icon_sizes[@]}"; do
  png="$work/root/usr/share/icons/hicolor/${size}x$size/apps/onirka.png"
  file -b "$png" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" ||
    fail "the ${size}x$size icon is $(file -b "$png")"
done
file -b "$work/root/usr/share/icons/hicolor/scalable/apps/onirka.svg" | grep -q '^SVG Scalable Vector Graphics image' ||
  fail "the scalable icon is not an SVG"
# The installed tree as software centres read it: the launchable must name the installed entry.
appstreamcli validate-tree --no-net --strict "$work/root" ||
  fail "appstreamcli rejected the installed tree of $(basename "$deb")"

step "lintian $(basename "$deb")"
# Everything lintian has to say, informational and pedantic notes included, is printed. Only
# errors and warnings fail the check, except that the maintainer's placeholder address is
# reported wherever it appears (the control file and the changelog) until the project has a
# real one.
# With --fail-on none its status is 0, or 1 when it could not check; the tags are sorted below.
status=0
report=$(lintian --fail-on none --display-info --display-experimental --pedantic \
  --tag-display-limit 0 "$deb" 2>&1) || status=$?
echo "$report"
[ "$status" = 0 ] || fail "lintian could not check $(basename "$deb") (status $status)"
blocking=$(grep -E '^[EW]: ' <<<"$report" |
  grep -vE '^E: onirka: bogus-mail-host(-in-debian-changelog)? (Maintainer )?onirka@localhost( |$)' || true)
[ -z "$blocking" ] || fail "lintian objects:
$blocking"

step "computed dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libx11 libxext libxrandr libfreetype libfontconfig libjpeg libatk; do
  grep -q "$lib" <<<"$depends" || fail "Depends does not name $lib: were the dependencies computed?"
done
grep -qi sdl <<<"$depends" && fail "Depends names SDL, which the program no longer uses"

step "dpkg -i $(basename "$deb")"
state=$(dpkg-query -W -f='${db:Status-Status}' onirka 2>/dev/null || true)
case "$state" in
  "" | not-installed) ;;
  *) fail "onirka is already on this machine ($state); the check installs and removes its own copy, so remove it first: dpkg -r onirka" ;;
esac
[ -e /usr/bin/onirka ] &&
  fail "/usr/bin/onirka exists outside any package (an earlier cmake --install?); remove it first"
installed=1
"${as_root[@]}" dpkg -i "$deb" || fail "dpkg -i $deb failed"
[ -x /usr/bin/onirka ] || fail "dpkg -i did not put the program at /usr/bin/onirka"
installed_version=$(env -u DISPLAY /usr/bin/onirka --version) ||
  fail "the installed onirka --version failed"
[ "$installed_version" = "onirka $version" ] ||
  fail "the installed program says '$installed_version', the package is $version"
man -w onirka >/dev/null 2>&1 || ! command -v man >/dev/null ||
  fail "man does not find the installed manual page"
# The desktop starts what the entry's Exec names through PATH.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "/usr/share/applications/$app_id.desktop")
[ "$(command -v "$exec_name")" = /usr/bin/onirka ] ||
  fail "the desktop entry's Exec=$exec_name does not start /usr/bin/onirka"

step "the installed /usr/bin/onirka on a virtual display"
# With a session bus, so that the program loads its screen-reader module from where the package
# put it: a module it cannot find or load is a line on stderr, which the script refuses.
bus=()
command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS "${bus[@]}" \
  bash tests/window/run_under_xvfb.sh tests/window/installed_program.sh /usr/bin/onirka ||
  fail "the installed program did not open and close its window"

step "dpkg -r onirka"
"${as_root[@]}" dpkg -r onirka || fail "dpkg -r onirka failed"
installed=0
state=$(dpkg-query -W -f='${db:Status-Status}' onirka 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] || fail "after dpkg -r the package is still $state"
# Every file the package brought must be gone again.
while read -r path; do
  [ ! -e "/$path" ] || fail "dpkg -r left /$path behind"
done < <(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing")

printf 'package check passed in %.1f s\n' "$(echo "$(date +%s.%N) - $started" | bc)"
