#!/usr/bin/env bash
# Installs what building, running and testing Onirka needs on a Debian machine.
# Idempotent: packages already present are not asked for again.
set -euo pipefail

# Elsewhere the packages below go by other names: say so once and let the build find what it can.
if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "setup: no apt-get here, skipped; install the packages listed in scripts/setup.sh yourself"
  exit 0
fi

packages=(
  build-essential cmake pkg-config clang clang-format
  libx11-dev libxext-dev libxrandr-dev libfreetype-dev libfontconfig-dev libjpeg62-turbo-dev
  libatk1.0-dev libatk-bridge2.0-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth xdotool xclip x11-utils x11-xserver-utils x11-xkb-utils imagemagick openbox fluxbox bc
  libxdamage-dev
  libclang-rt-14-dev valgrind desktop-file-utils appstream dpkg-dev file lintian man-db
  dbus at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo: missing ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
