#pragma once

#include <cstddef>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/surface.h"

// An off-screen picture of 0x00RRGGBB pixels. It can be drawn transparently: pixels exactly
// equal to TransparentColor are then left out.
class TBitmap {
 public:
  TBitmap() = default;
  // A white bitmap of that size.
  TBitmap(int width, int height);
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return surface_.width; }
  int Height() const { return surface_.height; }
  // Keeps the old content at the top left; the added area takes `fill`.
  // Fails with "Out of system resources" beyond what a screen bitmap may hold.
  void SetSize(int width, int height, TColor fill);
  // Fails as SetSize would for a bitmap of this size, without making one.
  static void CheckSize(int width, int height);

  // The surface object stays the same for the bitmap's whole life, so whatever draws through it
  // keeps drawing on the bitmap after a change of size.
  const TSurface& Surface() const { return surface_; }
  TPixel* Pixels() { return pixels_.data(); }
  const TPixel* Pixels() const { return pixels_.data(); }
  TPixel Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * surface_.width + x]; }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor color) { transparentColor_ = color; }

 private:
  std::vector<TPixel> pixels_;
  TSurface surface_;
  bool transparent_ = false;
  TColor transparentColor_ = clBlack;
};
