/*
 * Turns the back buffer's pixels into a visual's own layout. The constructor reduces each colour
 * mask to a shift and a width once, so that Convert only has to scale three channels and join
 * them. CopyRect does this for each pixel of a rectangle, or takes a shorter path when the layouts
 * already agree.
 */
#include "platform/backend/x11/pixel_format.h"

#include <bit>
#include <cstring>

#include "platform/graphics/bitmap.h"

TPixelFormat::TChannel TPixelFormat::ChannelOf(uint32_t mask) {
  // No bits marks the channel as missing, which makes the whole format invalid. Otherwise 0xF800
  // gives shift 11 and 5 bits; the count is the width only because a mask's bits are contiguous.
  if (mask == 0) return {};
  return {std::countr_zero(mask), std::popcount(mask)};
}

TPixelFormat::TPixelFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                           int bitsPerPixel)
    : red_(ChannelOf(redMask)),
      green_(ChannelOf(greenMask)),
      blue_(ChannelOf(blueMask)),
      bitsPerPixel_(bitsPerPixel) {
  // 15-bit colour passes as 16 bits per pixel, and 30-bit as 32.
  valid_ = red_.bits > 0 && green_.bits > 0 && blue_.bits > 0 &&
           (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32);
  plain32_ = bitsPerPixel == 32 && redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF;
}

// Widens or narrows an 8-bit value to the channel's bits; widening repeats the high bits, so
// white stays white at 10 bits.
uint32_t TPixelFormat::Scale(uint32_t value8, const TChannel& channel) {
  uint32_t v;
  if (channel.bits <= 8) {
    v = value8 >> (8 - channel.bits);
  } else {
    v = 0;
    // For 10 bits, 0x80 becomes 0x8080 after two rounds, and dropping the 6 spare bits leaves
    // 0x202.
    for (int filled = 0; filled < channel.bits; filled += 8) {
      v = (v << 8) | value8;
    }
    v >>= (((channel.bits + 7) / 8) * 8 - channel.bits);
  }
  return v << channel.shift;
}

uint32_t TPixelFormat::Convert(uint32_t rgb) const {
  return Scale((rgb >> 16) & 0xFF, red_) | Scale((rgb >> 8) & 0xFF, green_) |
         Scale(rgb & 0xFF, blue_);
}

void TPixelFormat::CopyRect(const TBitmap& buffer, const TRect& wanted, uint8_t* image,
                            size_t bytesPerLine) const {
  const TRect rect = wanted.Intersect({0, 0, buffer.Width(), buffer.Height()});
  if (rect.IsEmpty() || !valid_) return;
  const int bytesPerPixel = bitsPerPixel_ / 8;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint32_t* from = buffer.Pixels() + static_cast<size_t>(y) * buffer.Width() + rect.Left;
    // The image's size is not checked: it must have rows down to the clipped rectangle's bottom.
    uint8_t* to = image + static_cast<size_t>(y) * bytesPerLine +
                  static_cast<size_t>(rect.Left) * bytesPerPixel;
    if (plain32_) {
      // The buffer's pixels are already the visual's; only the unused top byte may differ.
      for (int x = 0; x < rect.Width(); ++x) {
        const uint32_t p = from[x] & 0xFFFFFF;
        std::memcpy(to + x * 4, &p, 4);
      }
      continue;
    }
    for (int x = 0; x < rect.Width(); ++x) {
      const uint32_t p = Convert(from[x]);
      // Low byte first: a 16-bit 0xF81F is stored as 1F, F8.
      for (int b = 0; b < bytesPerPixel; ++b) to[x * bytesPerPixel + b] = (p >> (8 * b)) & 0xFF;
    }
  }
}
