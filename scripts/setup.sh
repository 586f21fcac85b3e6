#!/usr/bin/env bash
# Installs what Onirka needs on a Debian machine, in parts:
#   build  the compiler, CMake and the libraries the program links (what `make build` needs);
#   run    a virtual display for `make run` on a machine without one;
#   package what CPack calls to make the Debian package (`make package`);
#   test   what the tests, the benchmarks, the fuzzers, the package check, the long run, the
#          format check and the asset tools need on top of the build.
# Usage: setup.sh [build] [run] [package] [test]   (no part: all of them)
# Idempotent: packages already present are not asked for again.
set -euo pipefail

# Names without a Debian release or a library version in them wherever Debian has one (libjpeg-dev,
# libclang-rt-dev), so the list stays right on the next release.
build_packages=(
  build-essential cmake pkg-config
  libx11-dev libxext-dev libxrandr-dev libfreetype-dev libfontconfig-dev libjpeg-dev
  libatk1.0-dev libatk-bridge2.0-dev
  fonts-dejavu-core
)
run_packages=(xvfb xauth x11-utils imagemagick)
package_packages=(dpkg-dev file)
test_packages=(
  # GoogleTest (its CMake files name GoogleMock's too) and Google Benchmark.
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # The real-window tests: a virtual server, input, pictures, the window managers, a Polish key
  # map, the accessibility bus and its Python client.
  xvfb xauth xdotool xclip x11-utils x11-xserver-utils x11-xkb-utils imagemagick openbox fluxbox bc
  dbus at-spi2-core python3-pyatspi
  # An input method server to type through and take away, the Polish locale it serves the
  # program in, and the X client library of a server that never answers.
  uim-xim locales python3-xlib
  # The screen reader itself, for the test that listens to what it says.
  orca
  # The clang build, the fuzzers' libFuzzer, the format check.
  clang libclang-rt-dev clang-format
  # The benchmarks' first-frame probe and their peer toolkit's window, the long run under
  # memcheck.
  libxdamage-dev libfltk1.3-dev valgrind
  # The package check: its validators, lintian and the tools they call.
  desktop-file-utils appstream dpkg-dev file lintian man-db
  # tools/: the icons' PNG writer (the pictures use libjpeg, already in the build part).
  zlib1g-dev
)

parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(build run package test)
packages=()
for part in "${parts[@]}"; do
  case $part in
    build) packages+=("${build_packages[@]}") ;;
    run) packages+=("${run_packages[@]}") ;;
    package) packages+=("${package_packages[@]}") ;;
    test) packages+=("${test_packages[@]}") ;;
    *) echo "setup: unknown part '$part' (build, run, package or test)" >&2; exit 2 ;;
  esac
done

# Elsewhere the packages go by other names: say so once and let the build find what it can.
if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "setup: no apt-get here, skipped; install the packages listed in scripts/setup.sh yourself"
  exit 0
fi

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The input method tests type in Polish through a server that serves only the machine's locales.
need_locale=no
if [[ " ${parts[*]} " == *" test "* ]] && ! locale -a 2>/dev/null | grep -qix 'pl_PL.utf-\?8'; then
  need_locale=yes
fi
[ ${#missing[@]} -eq 0 ] && [ "$need_locale" = no ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "Run as root or install sudo: missing ${missing[*]}${need_locale/yes/ and the pl_PL.UTF-8 locale}" >&2
    exit 1
  }
  sudo_cmd=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Listed in locale.gen, so that a later locale-gen keeps it.
if [ "$need_locale" = yes ]; then
  echo "Generating the pl_PL.UTF-8 locale"
  if ! grep -q '^pl_PL.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'pl_PL.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
