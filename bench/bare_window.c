/* The floor the program's figures are read against: a bare SDL window of the program's size.
   It writes the CPU milliseconds it used up to its first frame to stderr.
     bare_window once     opens the window, presents it once, then idles
     bare_window repaint  also repaints and presents a 268 x 18 rectangle every 50 ms */
#include <SDL.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

int main(int argc, char** argv) {
  const int repaint = argc > 1 && strcmp(argv[1], "repaint") == 0;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        384, 308, SDL_WINDOW_BORDERLESS);
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, NULL, 0xFFFFFFFF);
  SDL_UpdateWindowSurface(window);
  struct timespec cpu;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  fprintf(stderr, "bare: cpu %.1f\n", cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6);
  const SDL_Rect rect = {96, 248, 268, 18};
  Uint32 due = SDL_GetTicks() + 50;
  int offset = 0;
  for (;;) {
    const Uint32 now = SDL_GetTicks();
    if (repaint && (Sint32)(now - due) >= 0) {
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
    const int wait = repaint ? (int)(due - now) : 1000;
    if (SDL_WaitEventTimeout(&event, wait) && event.type == SDL_QUIT) break;
  }
  SDL_Quit();
  return 0;
}
