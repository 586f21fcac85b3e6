/*
 * Moves back-buffer pixels into an SDL surface one rectangle at a time: both addresses are worked
 * out here, and SDL does only the change of format.
 */
#include "platform/backend/sdl/surface_copy.h"

#include <SDL.h>

#include "platform/graphics/bitmap.h"

std::vector<TRect> CopyToSurface(const TBitmap& buffer, const std::vector<TRect>& rects,
                                 SDL_Surface* surface) {
  std::vector<TRect> copied;
  if (surface == nullptr || surface->pixels == nullptr) return copied;
  const int bytesPerPixel = surface->format->BytesPerPixel;
  // An 800x600 buffer and a 640x700 surface give 640x600, so neither pointer below leaves its
  // pixels.
  const TRect bounds{0, 0, std::min(buffer.Width(), surface->w),
                     std::min(buffer.Height(), surface->h)};
  const int sourcePitch = buffer.Width() * static_cast<int>(sizeof(TPixel));
  if (SDL_LockSurface(surface) != 0) return copied;
  for (const TRect& rect : rects) {
    const TRect r = rect.Intersect(bounds);
    if (r.IsEmpty()) continue;
    const TPixel* source = buffer.Pixels() + static_cast<size_t>(r.Top) * buffer.Width() + r.Left;
    // Rows are stepped by the surface's pitch, which counts bytes and may include padding.
    Uint8* target = static_cast<Uint8*>(surface->pixels) +
                    static_cast<size_t>(r.Top) * surface->pitch +
                    static_cast<size_t>(r.Left) * bytesPerPixel;
    // The back buffer holds 0x00RRGGBB in native 32-bit words, which is SDL's RGB888.
    if (SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, source, sourcePitch,
                          surface->format->format, target, surface->pitch) != 0) {
      // A failed rectangle is left out of the result; the others still go through.
      continue;
    }
    copied.push_back(r);
  }
  SDL_UnlockSurface(surface);
  return copied;
}
