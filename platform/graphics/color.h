#pragma once

#include <cstdint>
#include <iosfwd>

// A colour value: 0x00BBGGRR for a plain colour; with the top bit set, a system colour by the
// index in its low byte. A type of its own: a pixel (0x00RRGGBB, below) is never taken for one,
// nor a colour for a pixel, without a conversion that swaps the channels.
enum class TColor : uint32_t {};

constexpr uint32_t ColorValue(TColor color) {
  return static_cast<uint32_t>(color);
}
// As "0x00BBGGRR", for messages and tests.
std::ostream& operator<<(std::ostream& out, TColor color);

constexpr TColor clBlack{0x000000};
constexpr TColor clWhite{0xFFFFFF};
constexpr TColor clGray{0x808080};
constexpr TColor clGreen{0x008000};
constexpr TColor clRed{0x0000FF};
constexpr TColor clNone{0x1FFFFFFF};

constexpr TColor clScrollBar{0x80000000};
constexpr TColor clWindow{0x80000005};
constexpr TColor clWindowText{0x80000008};
constexpr TColor clHighlight{0x8000000D};
constexpr TColor clHighlightText{0x8000000E};
constexpr TColor clBtnFace{0x8000000F};
constexpr TColor clBtnShadow{0x80000010};
constexpr TColor clGrayText{0x80000011};
constexpr TColor clBtnText{0x80000012};
constexpr TColor clBtnHighlight{0x80000014};
constexpr TColor cl3DDkShadow{0x80000015};
constexpr TColor cl3DLight{0x80000016};

// The current RGB value of a colour: system colours resolved, plain ones unchanged.
TColor ColorToRGB(TColor color);

// Pixels in bitmaps and window buffers are 0x00RRGGBB.
using TPixel = uint32_t;

inline TPixel ColorToPixel(TColor color) {
  const uint32_t rgb = ColorValue(ColorToRGB(color));
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

inline TColor PixelToColor(TPixel pixel) {
  return TColor{((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF)};
}

inline TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return TColor{uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16)};
}
inline uint8_t GetRValue(TColor c) {
  return static_cast<uint8_t>(ColorValue(c));
}
inline uint8_t GetGValue(TColor c) {
  return static_cast<uint8_t>(ColorValue(c) >> 8);
}
inline uint8_t GetBValue(TColor c) {
  return static_cast<uint8_t>(ColorValue(c) >> 16);
}
