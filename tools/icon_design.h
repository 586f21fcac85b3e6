// Onirka's icon, drawn once for every size: a crescent moon, a four-pointed star and a small
// blue star on a night-blue rounded tile. The window's 32 x 32 icon, the desktop's PNGs and the
// scalable SVG are all made from the shapes and colours below, in a 32-unit square.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "paint.h"

namespace icon {

constexpr float kUnits = 32.0f;

constexpr std::uint32_t kNightTop = 0x0A1030;
constexpr std::uint32_t kNightBottom = 0x1F2D70;
constexpr std::uint32_t kRimTop = 0x2B3C8A;
constexpr std::uint32_t kRimBottom = 0x3D4FA8;
constexpr std::uint32_t kMoonLight = 0xFFF2C4;
constexpr std::uint32_t kMoonShade = 0xC79B3A;
constexpr std::uint32_t kStar = 0xFFFFFF;
constexpr std::uint32_t kDot = 0x9CB8FF;

// The crescent is the moon's disc less a shadow disc shifted up and to the right.
constexpr float kMoonX = 14.0f, kMoonY = 17.0f, kMoonRadius = 10.5f;
constexpr float kShadowX = 19.5f, kShadowY = 13.0f, kShadowRadius = 9.2f;
// The moon darkens from its upper left to its lower right: shade = side^2, where side runs
// from 0 at (4, 8) to 1 one unit further along (1/20, 1/40) per unit of x and y.
constexpr float kLightX = 4.0f, kLightY = 8.0f, kLightRunX = 20.0f, kLightRunY = 40.0f;
// The star's sides are pinched: inside when |dx|^p + |dy|^p < 1 with p below 1.
constexpr float kStarPinch = 0.55f;

// What may move when the icon is fitted to a pixel grid; the rest stays where it is drawn.
struct Layout {
  float tileHalf = 15.5f;  // the tile is centred on (16, 16)
  float tileRadius = 6.5f;
  float rim = 1.2f;
  float starX = 24.0f, starY = 9.0f, starSize = 5.5f;
  float dotX = 26.5f, dotY = 19.5f, dotRadius = 0.9f;
};

// The drawing fitted to `pixels` x `pixels`, so small sizes stay sharp: the tile's straight
// edges and its rim fall on whole pixels (the rim never thinner than one), the star and the
// dot sit on pixel centres so their arms do not smear over two half-lit pixels, and the dot
// never shrinks below a pixel.
inline Layout FitToPixels(int pixels) {
  const float k = static_cast<float>(pixels) / kUnits;
  const Layout design;
  Layout fit = design;
  fit.tileHalf = kUnits / 2.0f - std::floor((kUnits / 2.0f - design.tileHalf) * k) / k;
  fit.rim = std::max(1.0f, std::round(design.rim * k)) / k;
  const auto onPixelCentre = [k](float v) { return (std::floor(v * k) + 0.5f) / k; };
  fit.starX = onPixelCentre(design.starX);
  fit.starY = onPixelCentre(design.starY);
  fit.dotX = onPixelCentre(design.dotX);
  fit.dotY = onPixelCentre(design.dotY);
  fit.dotRadius = std::max(design.dotRadius, 0.6f / k);
  return fit;
}

struct Sample {
  Color color;
  float alpha;
};

inline float RoundedBoxDistance(float x, float y, float cx, float cy, float half, float radius) {
  const float qx = std::abs(x - cx) - (half - radius);
  const float qy = std::abs(y - cy) - (half - radius);
  const float ox = std::max(qx, 0.0f);
  const float oy = std::max(qy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

inline bool InStar(float x, float y, float cx, float cy, float size) {
  const float dx = std::abs(x - cx) / size;
  const float dy = std::abs(y - cy) / size;
  return std::pow(dx, kStarPinch) + std::pow(dy, kStarPinch) < 1.0f;
}

// The colour at a point of the 32-unit square; outside the tile nothing is drawn.
inline Sample At(float x, float y, const Layout& l) {
  const float box =
      RoundedBoxDistance(x, y, kUnits / 2.0f, kUnits / 2.0f, l.tileHalf, l.tileRadius);
  if (box > 0.0f) return {{}, 0.0f};
  const float t = y / kUnits;
  Color c = Mix(Hex(kNightTop), Hex(kNightBottom), t * t);
  if (box > -l.rim) c = Mix(Hex(kRimTop), Hex(kRimBottom), t);  // a crisp rim keeps it legible
  const float dMoon = std::hypot(x - kMoonX, y - kMoonY);
  const float dShadow = std::hypot(x - kShadowX, y - kShadowY);
  if (dMoon < kMoonRadius && dShadow > kShadowRadius) {
    const float side = Clamp01((x - kLightX) / kLightRunX + (y - kLightY) / kLightRunY);
    c = Mix(Hex(kMoonLight), Hex(kMoonShade), side * side);
  }
  if (InStar(x, y, l.starX, l.starY, l.starSize)) c = Hex(kStar);
  if (std::hypot(x - l.dotX, y - l.dotY) < l.dotRadius) c = Hex(kDot);
  return {c, 1.0f};
}

}  // namespace icon
