#!/usr/bin/env bash
# Rebuilds the window pictures and the program icon from tools/make_pictures.cpp.
# The output is deterministic, so a rerun on the same toolchain changes no bytes.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$build/make_pictures" \
  "$root/tools/make_pictures.cpp" -ljpeg

cd "$root"
"$build/make_pictures"
# Desktops want a PNG in the hicolor theme; -strip drops the dates that would change every run.
convert "resources/icon/onirka.ico[0]" -strip resources/icon/onirka.png
echo "Wrote resources/pictures/G1.jpg, resources/pictures/G2.jpg, resources/icon/onirka.ico, resources/icon/onirka.png"
