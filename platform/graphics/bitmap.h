#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"

// An off-screen picture of 0x00RRGGBB pixels with its own canvas. It can be drawn transparently:
// pixels exactly equal to TransparentColor are then left out.
class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height);
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return surface_.width; }
  int Height() const { return surface_.height; }
  // Keeps the old content at the top left; added area takes the canvas's brush colour.
  // Fails with "Out of system resources" beyond what a screen bitmap may hold.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, Height()); }
  void SetHeight(int height) { SetSize(Width(), height); }

  TCanvas& Canvas() { return canvas_; }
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
  TCanvas canvas_;
  bool transparent_ = false;
  TColor transparentColor_ = clBlack;
};
