#pragma once

#include <vector>

#include "platform/graphics/geometry.h"

class TBitmap;
struct SDL_Surface;

// Puts rectangles of a back buffer into a window surface of whatever pixel format the display
// gave it (15, 16, 24 or 32 bits), converting through SDL. Each rectangle is first clipped to both
// the buffer and the surface; the rectangles actually copied are returned, for the update call.
std::vector<TRect> CopyToSurface(const TBitmap& buffer, const std::vector<TRect>& rects,
                                 SDL_Surface* surface);
