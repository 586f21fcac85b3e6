#!/usr/bin/env bash
# Rebuilds the window pictures and the program's icons: tools/make_pictures.cpp paints the two
# backgrounds and the window's 32 x 32 icon, tools/make_icons.cpp the desktop's icons at every
# size, both from the one design in tools/icon_design.h.
# The output is deterministic, so a rerun on the same toolchain changes no bytes.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT

# Built as `make tools` builds them (tools/CMakeLists.txt), which CI does on every run.
cmake -S "$root/tools" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

cd "$root"
"$build/make_pictures"
"$build/make_icons"
echo "Wrote resources/pictures/G1.jpg, resources/pictures/G2.jpg, resources/icon/onirka.ico"
echo "and resources/icon/hicolor/: PNGs at 16 to 256 px and scalable/apps/onirka.svg,"
echo "and resources/icon/window-icons.bin: the window's icons at 16, 32, 48 and 64 px"
