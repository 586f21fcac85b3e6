/*
 * Resolves system colours through a fixed table, so the desktop's own settings have no effect.
 */
#include "platform/graphics/color.h"

#include <array>

namespace {
// The classic desktop scheme the program was drawn against.
constexpr std::array<uint32_t, 31> kSystemColors = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0,
};
}  // namespace

TColor ColorToRGB(TColor color) {
  const uint32_t value = ColorValue(color);
  // The top byte is dropped: clNone, 0x1FFFFFFF, comes out as white.
  if ((value & 0x80000000u) == 0) return TColor{value & 0x00FFFFFF};
  const uint32_t index = value & 0xFF;
  // clBtnFace, 0x8000000F, takes entry 15, 0xF0F0F0; an index past 30 gives black.
  return TColor{index < kSystemColors.size() ? kSystemColors[index] : 0};
}
