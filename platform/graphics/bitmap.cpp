/*
 * Keeps a pixel vector and the surface pointing into it in step; the sized constructor and later
 * resizes both go through SetSize.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/core/exceptions.h"

namespace {
constexpr int kMaxSide = 32767;
constexpr long long kMaxPixels = 1LL << 27;
}  // namespace

TBitmap::TBitmap(int width, int height) {
  SetSize(width, height, clWhite);
}

void TBitmap::CheckSize(int width, int height) {
  // The product is taken in 64 bits; 32767 x 32767 passes the side limit but not the pixel limit.
  if (width > kMaxSide || height > kMaxSide || 1LL * width * height > kMaxPixels) {
    throw EOutOfResources("Out of system resources");
  }
}

void TBitmap::SetSize(int width, int height, TColor fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == surface_.width && height == surface_.height) return;
  CheckSize(width, height);
  // Filled completely before the old pixels go, so a failed allocation leaves the bitmap as it
  // was.
  std::vector<TPixel> pixels(static_cast<size_t>(width) * height, ColorToPixel(fill));
  const int keepW = std::min(width, surface_.width);
  const int keepH = std::min(height, surface_.height);
  for (int y = 0; keepW > 0 && y < keepH; ++y) {
    std::memcpy(pixels.data() + static_cast<size_t>(y) * width,
                pixels_.data() + static_cast<size_t>(y) * surface_.width, sizeof(TPixel) * keepW);
  }
  pixels_ = std::move(pixels);
  surface_ = {pixels_.data(), width, height};
}
