#!/usr/bin/env bash
# Idle CPU use of the program with its marquee running, next to a bare SDL window that repaints
# and presents the same 268 x 17 rectangle every 50 ms. Both run on one virtual display; each is
# measured over ten seconds of process CPU time (user + system), after the program's reveal.
#
#   bash bench/marquee_idle_cpu.sh [build-dir]
set -euo pipefail
build=${1:-build}
program=$(realpath "$build/onirka")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/bare.c" <<'EOF'
/* A borderless 384 x 308 window that paints a moving pattern into one 268 x 17 rectangle on a
   50 ms timer and presents only that rectangle, idling in SDL_WaitEventTimeout between ticks. */
#include <SDL.h>

int main(void) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", 320, 230, 384, 308, SDL_WINDOW_BORDERLESS);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, NULL, 0);
  SDL_UpdateWindowSurface(window);
  const SDL_Rect rect = {96, 249, 268, 17};
  Uint32 due = SDL_GetTicks() + 50;
  int offset = 0;
  for (;;) {
    const Uint32 now = SDL_GetTicks();
    if ((Sint32)(now - due) >= 0) {
      SDL_LockSurface(surface);
      for (int y = rect.y; y < rect.y + rect.h; ++y) {
        Uint32* row = (Uint32*)((Uint8*)surface->pixels + y * surface->pitch);
        for (int x = rect.x; x < rect.x + rect.w; ++x) row[x] = ((x + offset) & 8) ? 0xFFFFFF : 0;
      }
      SDL_UnlockSurface(surface);
      SDL_UpdateWindowSurfaceRects(window, &rect, 1);
      ++offset;
      while ((Sint32)(SDL_GetTicks() - due) >= 0) due += 50;
      continue;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, (int)(due - now)) && event.type == SDL_QUIT) break;
  }
  SDL_Quit();
  return 0;
}
EOF
# shellcheck disable=SC2046
cc -O2 -o "$work/bare" "$work/bare.c" $(pkg-config --cflags --libs sdl2)

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  cpu_ticks() { awk "{ print \$14 + \$15 }" "/proc/$1/stat"; }
  measure() {
    "$2" & local pid=$!
    sleep 4
    local before; before=$(cpu_ticks "$pid")
    sleep 10
    local after; after=$(cpu_ticks "$pid")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    local hz; hz=$(getconf CLK_TCK)
    awk -v d=$((after - before)) -v hz="$hz" -v name="$1" \
      "BEGIN { printf \"%-28s %6.2f s CPU in 10 s = %5.2f %%\n\", name, d / hz, d / hz * 10 }"
  }
  measure "onirka (marquee running)" "$1"
  measure "bare SDL window, same rect" "$2"
' _ "$program" "$work/bare"
