#pragma once

#include "platform/graphics/color.h"

// Where a canvas draws: a block of pixels it does not own.
struct TSurface {
  TPixel* pixels = nullptr;
  int width = 0;
  int height = 0;
};
