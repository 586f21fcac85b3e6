#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/geometry.h"

class TBitmap;

// A TrueColor visual's pixel layout, taken from its masks: enough to write the back buffer's
// 0x00RRGGBB pixels into an image of 15, 16, 24, 30 or 32 bits.
class TPixelFormat {
 public:
  TPixelFormat() = default;
  TPixelFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, int bitsPerPixel);

  int BitsPerPixel() const { return bitsPerPixel_; }
  bool Valid() const { return valid_; }
  // 0x00RRGGBB in 32 bits: the back buffer's own layout, which needs no conversion.
  bool Plain32() const { return plain32_; }
  // One pixel in this format.
  uint32_t Convert(uint32_t rgb) const;
  // Writes `rect` of the buffer (clipped to it) into image rows of `bytesPerLine` bytes, laid
  // out least significant byte first, at the same place.
  void CopyRect(const TBitmap& buffer, const TRect& rect, uint8_t* image,
                size_t bytesPerLine) const;

 private:
  struct TChannel {
    int shift = 0;  // where the channel's lowest bit lies
    int bits = 0;   // how many bits it has
  };
  static TChannel ChannelOf(uint32_t mask);
  static uint32_t Scale(uint32_t value8, const TChannel& channel);

  TChannel red_, green_, blue_;
  int bitsPerPixel_ = 0;
  bool valid_ = false;
  bool plain32_ = false;  // 0x00RRGGBB in 32 bits: rows are copied as they are
};
