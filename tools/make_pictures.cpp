// Paints Onirka's two window backgrounds and its icon from nothing but arithmetic, so the
// pictures can be rebuilt byte for byte: every random choice comes from fixed seeds and our
// own generators, never from std::random distributions whose output varies between libraries.
//
// Usage: make_pictures [repository-root]   (defaults to the current directory)

#include <cstddef>
#include <cstdio>
// libjpeg's header relies on size_t and FILE being declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "icon_design.h"
#include "paint.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Images

class Image {
 public:
  Image(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height) {}

  int width() const { return width_; }
  int height() const { return height_; }

  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Color& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const Color& At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  void Add(int x, int y, Color c) {
    if (Contains(x, y)) At(x, y) = At(x, y) + c;
  }
  void Blend(int x, int y, Color c, float alpha) {
    if (Contains(x, y)) At(x, y) = Mix(At(x, y), c, Clamp01(alpha));
  }

 private:
  int width_;
  int height_;
  std::vector<Color> pixels_;
};

// ---------------------------------------------------------------------------------------------
// Deterministic randomness

std::uint32_t Scramble(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

float Lattice(int x, int y, std::uint32_t seed) {
  const std::uint32_t h =
      Scramble(static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
               Scramble(static_cast<std::uint32_t>(y) * 0x85EBCA77u + seed * 0xC2B2AE3Du));
  return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Smooth value noise in [0, 1); the quintic fade keeps haze free of grid creases.
float ValueNoise(float x, float y, std::uint32_t seed) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int ix = static_cast<int>(fx);
  const int iy = static_cast<int>(fy);
  const float tx = x - fx;
  const float ty = y - fy;
  const float ux = tx * tx * tx * (tx * (tx * 6.0f - 15.0f) + 10.0f);
  const float uy = ty * ty * ty * (ty * (ty * 6.0f - 15.0f) + 10.0f);
  const float a = Lattice(ix, iy, seed);
  const float b = Lattice(ix + 1, iy, seed);
  const float c = Lattice(ix, iy + 1, seed);
  const float d = Lattice(ix + 1, iy + 1, seed);
  return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}

float Fbm(float x, float y, std::uint32_t seed, int octaves) {
  float sum = 0.0f;
  float norm = 0.0f;
  float amplitude = 1.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + static_cast<std::uint32_t>(i) * 101u) * amplitude;
    norm += amplitude;
    amplitude *= 0.5f;
    // Irrational-ish step and a shear so octaves never line up on the same lattice.
    const float nx = x * 1.62f + y * 1.18f;
    const float ny = -x * 1.18f + y * 1.62f;
    x = nx + 17.3f;
    y = ny - 9.1f;
  }
  return sum / norm;
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Uniform() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

 private:
  std::uint64_t state_;
};

// ---------------------------------------------------------------------------------------------
// Sky

struct Gradient {
  std::vector<std::pair<float, Color>> stops;

  Color At(float t) const {
    if (t <= stops.front().first) return stops.front().second;
    for (std::size_t i = 1; i < stops.size(); ++i) {
      if (t <= stops[i].first) {
        const auto& [t0, c0] = stops[i - 1];
        const auto& [t1, c1] = stops[i];
        return Mix(c0, c1, SmoothStep(0.0f, 1.0f, (t - t0) / (t1 - t0)));
      }
    }
    return stops.back().second;
  }
};

void PaintSky(Image& img, const Gradient& gradient, float horizon) {
  for (int y = 0; y < img.height(); ++y) {
    const Color c = gradient.At(static_cast<float>(y) / horizon);
    for (int x = 0; x < img.width(); ++x) img.At(x, y) = c;
  }
}

// A soft band of glowing dust, like the Milky Way seen from the countryside. The band runs
// between two points; domain warping keeps it from looking like plain cloud noise.
struct Haze {
  float x0, y0, x1, y1;
  float width;
  float scale;
  float strength;
  Color warm;
  Color cool;
  std::uint32_t seed;
};

float HazeMask(const Haze& h, float x, float y) {
  const float dx = h.x1 - h.x0;
  const float dy = h.y1 - h.y0;
  const float len = std::hypot(dx, dy);
  const float across = ((x - h.x0) * dy - (y - h.y0) * dx) / len;
  const float along = ((x - h.x0) * dx + (y - h.y0) * dy) / (len * len);
  const float wobble = (Fbm(along * 3.0f, 0.5f, h.seed + 7u, 3) - 0.5f) * h.width * 1.4f;
  const float d = (across - wobble) / h.width;
  const float ends = SmoothStep(-0.15f, 0.2f, along) * SmoothStep(1.15f, 0.8f, along);
  return std::exp(-d * d) * ends;
}

void AddHaze(Image& img, const Haze& h, float horizon) {
  for (int y = 0; y < img.height(); ++y) {
    const float fade = SmoothStep(horizon + 4.0f, horizon - 40.0f, static_cast<float>(y));
    for (int x = 0; x < img.width(); ++x) {
      const float mask = HazeMask(h, static_cast<float>(x), static_cast<float>(y));
      if (mask < 0.01f) continue;
      const float sx = static_cast<float>(x) * h.scale;
      const float sy = static_cast<float>(y) * h.scale;
      const float qx = Fbm(sx, sy, h.seed, 4);
      const float qy = Fbm(sx + 5.2f, sy + 1.3f, h.seed + 31u, 4);
      const float n = Fbm(sx + 2.5f * qx, sy + 2.5f * qy, h.seed + 57u, 5);
      // Dark dust lanes: without them the band reads as fog rather than distant stars.
      const float lanes = SmoothStep(0.30f, 0.55f, Fbm(sx * 2.1f, sy * 2.1f, h.seed + 83u, 4));
      const float glow = SmoothStep(0.32f, 0.78f, n) * mask * (0.45f + 0.55f * lanes);
      const Color tint = Mix(h.cool, h.warm, Clamp01(qx * 1.6f - 0.3f));
      img.Add(x, y, tint * (glow * h.strength * fade));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Stars

void PutStar(Image& img, float cx, float cy, float brightness, Color tint, bool spikes) {
  const float sigma = 0.42f + 0.55f * brightness;
  const int reach = 3;
  const int ix = static_cast<int>(std::floor(cx));
  const int iy = static_cast<int>(std::floor(cy));
  for (int y = iy - reach; y <= iy + reach; ++y) {
    for (int x = ix - reach; x <= ix + reach; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx;
      const float dy = static_cast<float>(y) + 0.5f - cy;
      const float w = std::exp(-(dx * dx + dy * dy) / (2.0f * sigma * sigma));
      img.Add(x, y, tint * (brightness * w));
    }
  }
  if (!spikes) return;
  const int length = static_cast<int>(2.0f + 6.0f * brightness);
  for (int i = 2; i <= length; ++i) {
    const float fall = std::pow(1.0f - static_cast<float>(i) / (length + 1.0f), 2.0f);
    const float v = brightness * 0.35f * fall;
    img.Add(ix + i, iy, tint * v);
    img.Add(ix - i, iy, tint * v);
    img.Add(ix, iy + i, tint * v);
    img.Add(ix, iy - i, tint * v);
  }
}

Color StarTint(Random& rng) {
  const float t = rng.Uniform();
  if (t < 0.18f) return Hex(0xFFE2B8);  // warm, older stars
  if (t < 0.50f) return Hex(0xCFDCFF);  // hot, bluish
  return Hex(0xF4F4FF);
}

// Scatters stars mostly high in the sky; `crowd` lets a haze band pull extra faint ones in,
// which is what makes a band of dust read as a river of stars rather than a smudge.
void AddStars(Image& img, std::uint64_t seed, int count, float horizon, const Haze* crowd) {
  Random rng(seed);
  for (int i = 0; i < count; ++i) {
    const float x = rng.Range(-2.0f, static_cast<float>(img.width()) + 2.0f);
    const float y = horizon * std::pow(rng.Uniform(), 1.25f);
    const float magnitude = std::pow(rng.Uniform(), 7.0f);
    const Color tint = StarTint(rng);
    const float lowFade = SmoothStep(horizon, horizon * 0.55f, y);
    const float brightness = (0.16f + 0.95f * magnitude) * (0.35f + 0.65f * lowFade);
    PutStar(img, x, y, brightness, tint, magnitude > 0.8f && lowFade > 0.5f);
  }
  if (crowd == nullptr) return;
  for (int i = 0; i < count * 3; ++i) {
    const float x = rng.Range(0.0f, static_cast<float>(img.width()));
    const float y = rng.Range(0.0f, horizon);
    const float keep = rng.Uniform();
    const float brightness = rng.Range(0.05f, 0.22f);
    const Color tint = StarTint(rng);
    if (keep > HazeMask(*crowd, x, y) * 0.9f) continue;
    PutStar(img, x, y, brightness * SmoothStep(horizon, horizon * 0.6f, y), tint, false);
  }
}

void AddMeteor(Image& img, float x0, float y0, float x1, float y1, float brightness) {
  const float len = std::hypot(x1 - x0, y1 - y0);
  const int steps = static_cast<int>(len * 4.0f);
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    // Faint tail, bright head, then a quick burn-out.
    const float v = brightness * std::pow(t, 1.6f) * SmoothStep(1.0f, 0.9f, t) * 0.25f;
    const float x = x0 + (x1 - x0) * t;
    const float y = y0 + (y1 - y0) * t;
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const float fy = y - static_cast<float>(iy);
    img.Add(ix, iy, Hex(0xE8F0FF) * (v * (1.0f - fy)));
    img.Add(ix, iy + 1, Hex(0xE8F0FF) * (v * fy));
  }
}

// ---------------------------------------------------------------------------------------------
// Moon

struct Moon {
  float cx, cy, radius;
  float shadowDx, shadowDy;  // offset of the disc that hides the unlit part
  Color light;
  std::uint32_t seed;
};

void AddMoonGlow(Image& img, const Moon& m, float strength) {
  const Color halo = Hex(0xB9B6F0);
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const float d =
          std::hypot(static_cast<float>(x) + 0.5f - m.cx, static_cast<float>(y) + 0.5f - m.cy);
      const float inner = std::exp(-std::max(0.0f, d - m.radius) / (m.radius * 0.9f));
      const float wide = std::exp(-(d * d) / (m.radius * m.radius * 60.0f));
      img.Add(x, y, halo * (strength * (0.32f * inner + 0.10f * wide)));
    }
  }
}

void DrawMoon(Image& img, const Moon& m) {
  constexpr int kSub = 6;
  const int x0 = static_cast<int>(m.cx - m.radius) - 2;
  const int x1 = static_cast<int>(m.cx + m.radius) + 2;
  const int y0 = static_cast<int>(m.cy - m.radius) - 2;
  const int y1 = static_cast<int>(m.cy + m.radius) + 2;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (!img.Contains(x, y)) continue;
      float lit = 0.0f;
      float disc = 0.0f;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSub;
          const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSub;
          const float d = std::hypot(px - m.cx, py - m.cy);
          if (d > m.radius) continue;
          disc += 1.0f;
          const float ds = std::hypot(px - m.cx - m.shadowDx, py - m.cy - m.shadowDy);
          // A soft terminator: the shadow edge fades over a pixel or so.
          lit += SmoothStep(m.radius - 0.8f, m.radius + 0.9f, ds);
        }
      }
      if (disc == 0.0f) continue;
      const float coverage = disc / (kSub * kSub);
      const float litShare = lit / disc;
      const float fx = static_cast<float>(x) - m.cx;
      const float fy = static_cast<float>(y) - m.cy;
      const float r = std::min(1.0f, std::hypot(fx, fy) / m.radius);
      const float limb = 1.0f - 0.18f * r * r;
      const float maria = Fbm(fx * 0.22f, fy * 0.22f, m.seed, 4);
      const Color surface = m.light * (limb * (0.80f + 0.28f * SmoothStep(0.25f, 0.75f, maria)));
      // The unlit side still catches a little earthshine, enough to hint at the whole disc.
      const Color earthshine = Mix(img.At(x, y), Hex(0x2A2E5A), 0.55f);
      img.Blend(x, y, Mix(earthshine, surface, litShare), coverage);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Clouds: moonlight catches the edge that faces the moon, the rest stays a dark silhouette.

struct CloudBank {
  float top, bottom;
  float coverage;  // 0 = clear, 1 = overcast
  float sx, sy;    // noise scale; sx < sy stretches clouds along the horizon
  float opacity;
  std::uint32_t seed;
};

void AddClouds(Image& img, const CloudBank& bank, const Moon& moon, Color shadow, Color rim) {
  const float threshold = 0.60f - 0.22f * bank.coverage;
  const float span = bank.bottom - bank.top;
  auto density = [&](float x, float y) {
    const float t = (y - bank.top) / span;
    // Billowy above, flatter below, as clouds resting on a layer of still air are.
    const float band = SmoothStep(0.0f, 0.55f, t) * SmoothStep(1.0f, 0.78f, t);
    const float warp = Fbm(x * bank.sx * 0.5f, y * bank.sy * 0.5f, bank.seed + 11u, 3);
    const float n = Fbm(x * bank.sx + warp * 2.2f, y * bank.sy + warp * 0.6f, bank.seed, 6);
    return SmoothStep(threshold, threshold + 0.12f, n - 0.22f * (1.0f - band)) * band;
  };
  const int y0 = std::max(0, static_cast<int>(bank.top));
  const int y1 = std::min(img.height() - 1, static_cast<int>(bank.bottom));
  for (int y = y0; y <= y1; ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const float fx = static_cast<float>(x);
      const float fy = static_cast<float>(y);
      const float d = density(fx, fy);
      if (d < 0.004f) continue;
      const float dist = std::hypot(fx - moon.cx, fy - moon.cy);
      const float tx = (moon.cx - fx) / (dist + 1e-3f);
      const float ty = (moon.cy - fy) / (dist + 1e-3f);
      // Moonlight reaching this point has to pass through the cloud between it and the moon,
      // so the edges facing the moon brighten and the far side sinks into shadow.
      float depth = 0.0f;
      for (float step : {2.0f, 5.0f, 9.0f, 15.0f}) depth += density(fx + tx * step, fy + ty * step);
      const float nearMoon = std::exp(-dist / 220.0f);
      const float billow = Fbm(fx * bank.sx * 5.0f, fy * bank.sy * 3.0f, bank.seed + 23u, 3);
      const float direct = std::exp(-depth * 1.3f) * (0.3f + 1.0f * nearMoon);
      const float light = Clamp01(direct * (0.55f + 0.9f * billow) + 0.35f * nearMoon * (1.0f - d));
      const Color c = Mix(shadow, rim, light);
      img.Blend(x, y, c, SmoothStep(0.0f, 0.3f, d) * bank.opacity);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hills

struct Ridge {
  float base;
  float amplitude;
  std::array<float, 3> waves;  // angular frequencies of the long swells
  float roughness;
  std::uint32_t seed;
};

float RidgeHeight(const Ridge& r, float x) {
  float y = r.base;
  for (std::size_t i = 0; i < r.waves.size(); ++i) {
    const float phase =
        static_cast<float>(Scramble(r.seed + static_cast<std::uint32_t>(i)) % 6283u) / 1000.0f;
    y -= r.amplitude * std::sin(x * r.waves[i] + phase) / static_cast<float>(i + 1);
  }
  y -= r.roughness * (Fbm(x * 0.045f, 0.0f, r.seed + 5u, 5) - 0.5f);
  return y;
}

struct Tree {
  float x;
  float height;
};

// Fills everything below the ridge. `rim` brightens the crest on the moon's side; mist rises
// out of the valley in front of farther layers so each layer separates from the one behind.
void DrawHills(Image& img, const Ridge& ridge, Color top, Color bottom, Color mist, float mistDepth,
               const std::vector<Tree>& trees, const Moon& moon) {
  const float h = static_cast<float>(img.height());
  std::vector<float> crest(img.width());
  for (int x = 0; x < img.width(); ++x) crest[x] = RidgeHeight(ridge, static_cast<float>(x) + 0.5f);

  if (mistDepth > 0.0f) {
    for (int x = 0; x < img.width(); ++x) {
      for (int y = 0; y < img.height(); ++y) {
        const float above = crest[x] - static_cast<float>(y);
        if (above < -2.0f) continue;
        const float wisp = 0.6f + 0.8f * Fbm(static_cast<float>(x) * 0.02f,
                                             static_cast<float>(y) * 0.12f, ridge.seed + 77u, 4);
        img.Add(x, y, mist * (std::exp(-std::max(0.0f, above) / mistDepth) * wisp));
      }
    }
  }

  for (int x = 0; x < img.width(); ++x) {
    const float c = crest[x];
    const float slope = crest[std::min(x + 1, img.width() - 1)] - crest[std::max(x - 1, 0)];
    const float facing = Clamp01((moon.cx > static_cast<float>(x) ? slope : -slope) * 0.35f + 0.2f);
    for (int y = std::max(0, static_cast<int>(c) - 1); y < img.height(); ++y) {
      const float fy = static_cast<float>(y);
      const float coverage = Clamp01(fy + 1.0f - c);
      if (coverage <= 0.0f) continue;
      const float depth = Clamp01((fy - c) / std::max(8.0f, h - c));
      Color col = Mix(top, bottom, std::sqrt(depth));
      const float rim = std::exp(-(fy - c) / 1.6f) * facing;
      col = col + Hex(0x8D8CC8) * (0.22f * rim);
      img.Blend(x, y, col, coverage);
    }
  }

  // Pines: stacked soft-edged triangles in the darkest colour of the layer.
  for (const Tree& t : trees) {
    const float groundY = RidgeHeight(ridge, t.x) + 1.5f;
    const float topY = groundY - t.height;
    const float halfWidth = t.height * 0.23f;
    for (int y = static_cast<int>(topY) - 1; y <= static_cast<int>(groundY) + 1; ++y) {
      for (int x = static_cast<int>(t.x - halfWidth) - 2;
           x <= static_cast<int>(t.x + halfWidth) + 2; ++x) {
        float cover = 0.0f;
        for (int s = 0; s < 16; ++s) {
          const float px = static_cast<float>(x) + (static_cast<float>(s % 4) + 0.5f) / 4.0f;
          const float py = static_cast<float>(y) + (static_cast<float>(s / 4) + 0.5f) / 4.0f;
          if (py < topY || py > groundY) continue;
          const float u = (py - topY) / t.height;  // 0 at the tip
          // Three tiers, each widening downwards, give the familiar spruce outline.
          const float tier = std::fmod(u * 3.0f, 1.0f);
          const float w = halfWidth * (0.25f + 0.75f * u) * (0.55f + 0.45f * tier);
          const bool trunk = u > 0.9f && std::abs(px - t.x) < 0.6f;
          if (std::abs(px - t.x) <= w || trunk) cover += 1.0f;
        }
        img.Blend(x, y, top, cover / 16.0f);
      }
    }
  }
}

// A cottage with one warm window: a point of human warmth in an otherwise cold scene.
void DrawCottage(Image& img, int x, int groundY, Color wall) {
  // Even coordinates keep the lamp inside one chroma block, so 4:2:0 keeps its warmth.
  x &= ~1;
  groundY &= ~1;
  for (int y = groundY - 6; y <= groundY + 3; ++y)
    for (int i = x - 6; i <= x + 5; ++i) img.Blend(i, y, wall, 1.0f);
  for (int k = 0; k < 6; ++k) {  // roof, its right slope catching the moon
    for (int i = x - 8 + k; i <= x + 7 - k; ++i) img.Blend(i, groundY - 7 - k, wall, 1.0f);
    img.Blend(x + 7 - k, groundY - 7 - k, Hex(0x57558F), 0.8f);
  }
  for (int y = groundY - 15; y <= groundY - 10; ++y)  // chimney
    for (int i = x + 3; i <= x + 4; ++i) img.Blend(i, y, wall, 1.0f);
  const Color lamp = Hex(0xFFC870);
  for (int y = groundY - 4; y <= groundY - 3; ++y)
    for (int i = x - 4; i <= x - 3; ++i) img.Blend(i, y, lamp, 1.0f);
  for (int y = groundY - 12; y <= groundY + 6; ++y) {
    for (int i = x - 13; i <= x + 6; ++i) {
      const float d =
          std::hypot(static_cast<float>(i - x + 3), static_cast<float>(y - groundY + 3.5f));
      if (d > 1.5f) img.Add(i, y, Hex(0xFF9A40) * (0.16f * std::exp(-d / 3.0f)));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sea

struct Sea {
  float horizon;
  Color nearWater;
  Color farWater;
  std::uint32_t seed;
};

void DrawSea(Image& img, const Sea& sea, const Moon& moon) {
  // Several sub-rows per pixel calm the shimmer where distant ripples crowd together.
  constexpr int kRows = 3;
  const float h = static_cast<float>(img.height());
  const Color glint = Hex(0xFFF2C8);
  for (int y = static_cast<int>(sea.horizon); y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      Color sum;
      for (int r = 0; r < kRows; ++r) {
        const float d =
            static_cast<float>(y) + (static_cast<float>(r) + 0.5f) / kRows - sea.horizon;
        const float closeness = Clamp01(d / (h - sea.horizon));
        // Ground-plane mapping: a row near the horizon spans much more water, so its ripples
        // are smaller and, blurred together, show less contrast.
        const float rowRate = 9400.0f / (d * d);
        const float detail = 1.0f / (1.0f + 0.3f * rowRate);
        const float offset = static_cast<float>(x) + 0.5f - moon.cx;
        const float u = 9.2f * offset / d;
        const float v = 9400.0f / d;
        const float wave = Fbm(u * 0.9f, v, sea.seed, 5);
        const float chop = Fbm(u * 2.7f, v * 2.3f, sea.seed + 9u, 3);
        const float ripple = 0.5f + (0.6f * wave + 0.4f * chop - 0.5f) * (0.2f + 0.8f * detail);

        Color col = Mix(sea.farWater, sea.nearWater, std::pow(closeness, 0.6f));
        col = col * (0.75f + 0.5f * ripple);
        // The glow of the sky lies along the horizon as a thin bright seam.
        col = col + Hex(0x4A4490) * (0.35f * std::exp(-d / 3.0f));

        const float width = 3.0f + d * 0.30f;
        const float dx = offset / width;
        const float core = std::exp(-dx * dx);
        const float spread = std::exp(-dx * dx * 0.12f);
        const float glitter = SmoothStep(0.55f, 0.66f, ripple) * core +
                              SmoothStep(0.62f, 0.70f, ripple) * spread * 0.6f;
        const float path = 0.16f * core * (1.0f - closeness) + 0.05f * spread;
        col = col + glint * (0.9f * glitter * (0.6f + 0.4f * (1.0f - closeness)) + path);
        sum = sum + col;
      }
      img.At(x, y) = sum * (1.0f / kRows);
    }
  }
}

// A low dark coast on the horizon gives the sea a sense of distance and scale.
void DrawHeadland(Image& img, float horizon, float x0, float x1, float peak, Color rock,
                  std::uint32_t seed) {
  for (int x = static_cast<int>(x0) - 2; x <= static_cast<int>(x1) + 2; ++x) {
    const float fx = static_cast<float>(x);
    const float t = (fx - x0) / (x1 - x0);
    if (t < 0.0f || t > 1.0f) continue;
    const float profile = std::pow(std::sin(std::numbers::pi_v<float> * std::pow(t, 0.7f)), 1.4f);
    const float height = peak * profile * (0.8f + 0.4f * Fbm(fx * 0.05f, 3.0f, seed, 4));
    const float top = horizon - height;
    for (int y = static_cast<int>(top) - 1; y < static_cast<int>(horizon) + 1; ++y) {
      const float cover = Clamp01(static_cast<float>(y) + 1.0f - top);
      img.Blend(x, y, rock, cover);
    }
    // Its mirror image on calm far water, dimmed and broken.
    for (int k = 0; k < static_cast<int>(height * 0.7f); ++k) {
      const int y = static_cast<int>(horizon) + 1 + k;
      const float broken = Fbm(fx * 0.3f, static_cast<float>(y) * 0.9f, seed + 3u, 2);
      img.Blend(x, y, rock,
                0.55f * (1.0f - static_cast<float>(k) / (height * 0.7f)) * (0.5f + broken));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// JPEG output

// A tiny Exif block: TIFF header, IFD0 with orientation, resolution and the creating tool.
std::vector<JOCTET> MakeExif() {
  std::vector<JOCTET> out = {'E', 'x', 'i', 'f', 0, 0};
  const std::size_t tiff = out.size();
  auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<JOCTET>(v & 0xFF));
    out.push_back(static_cast<JOCTET>(v >> 8));
  };
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<JOCTET>((v >> (8 * i)) & 0xFF));
  };
  const std::string software = "Onirka tools";
  constexpr std::uint16_t kAscii = 2, kShort = 3, kRational = 5;
  constexpr std::uint16_t kEntries = 6;
  constexpr std::uint32_t kIfd = 8;
  constexpr std::uint32_t kData = kIfd + 2 + kEntries * 12 + 4;
  const std::uint32_t xres = kData;
  const std::uint32_t yres = kData + 8;
  const std::uint32_t text = kData + 16;

  out.push_back('I');
  out.push_back('I');
  put16(42);
  put32(kIfd);
  put16(kEntries);
  auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                   std::uint32_t value) {
    put16(tag);
    put16(type);
    put32(count);
    put32(value);  // short values sit in the low bytes, as little-endian requires
  };
  entry(0x0112, kShort, 1, 1);  // Orientation: top-left
  entry(0x011A, kRational, 1, xres);
  entry(0x011B, kRational, 1, yres);
  entry(0x0128, kShort, 1, 2);  // ResolutionUnit: inch
  entry(0x0131, kAscii, static_cast<std::uint32_t>(software.size() + 1), text);
  entry(0x0213, kShort, 1, 1);  // YCbCrPositioning: centred
  put32(0);                     // no further IFD
  if (out.size() - tiff != kData) throw std::logic_error("Exif layout drifted");
  put32(72);
  put32(1);
  put32(72);
  put32(1);
  for (char ch : software) out.push_back(static_cast<JOCTET>(ch));
  out.push_back(0);
  return out;
}

std::uint8_t ToByte(float v, int x, int y, int channel) {
  // One step of hashed dither hides banding in the long, dark sky gradients.
  const float dither = Lattice(x * 3 + channel, y, 0xD17Eu) - 0.5f;
  return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f + dither), 0L, 255L));
}

void WriteJpeg(const Image& img, const std::filesystem::path& path, bool withExif) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot write " + path.string());

  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);  // on failure libjpeg reports and exits, fine for a tool
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file.get());

  cinfo.image_width = static_cast<JDIMENSION>(img.width());
  cinfo.image_height = static_cast<JDIMENSION>(img.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  jpeg_set_quality(&cinfo, 88, TRUE);
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  for (int c = 1; c < 3; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;
  cinfo.X_density = 72;
  cinfo.Y_density = 72;
  cinfo.optimize_coding = TRUE;
  cinfo.dct_method = JDCT_ISLOW;

  jpeg_start_compress(&cinfo, TRUE);
  if (withExif) {
    const std::vector<JOCTET> exif = MakeExif();
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  std::vector<JSAMPLE> row(static_cast<std::size_t>(img.width()) * 3);
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const Color& c = img.At(x, y);
      row[x * 3 + 0] = ToByte(c.r, x, y, 0);
      row[x * 3 + 1] = ToByte(c.g, x, y, 1);
      row[x * 3 + 2] = ToByte(c.b, x, y, 2);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}

// ---------------------------------------------------------------------------------------------
// The two scenes

// G1: moonrise over wooded hills. The window covers the middle, so the story is told in the
// top strip (moon, stars, the star river's crest) and the bottom strip (layered hills, pines,
// a cottage light).
Image PaintHills() {
  Image img(384, 308);
  const float horizon = 262.0f;
  PaintSky(img,
           Gradient{{{0.00f, Hex(0x050820)},
                     {0.35f, Hex(0x0C1138)},
                     {0.75f, Hex(0x1E1C52)},
                     {1.00f, Hex(0x3A2C66)}}},
           horizon);
  const Haze band{-10.0f, 300.0f, 250.0f,        -20.0f,        55.0f,
                  0.018f, 0.55f,  Hex(0xB58ACB), Hex(0x5C78C8), 0x51A7u};
  AddHaze(img, band, horizon);
  const Moon moon{346.0f, 17.0f, 11.5f, -5.5f, -2.8f, Hex(0xFFF3D2), 0x30F1u};
  AddMoonGlow(img, moon, 1.0f);
  AddStars(img, 0x5EED01u, 420, horizon + 20.0f, &band);
  AddMeteor(img, 42.0f, 6.0f, 98.0f, 25.0f, 1.0f);
  DrawMoon(img, moon);

  const Ridge back{258.0f, 9.0f, {0.017f, 0.041f, 0.09f}, 10.0f, 0xA11u};
  const Ridge middle{276.0f, 7.0f, {0.023f, 0.052f, 0.11f}, 8.0f, 0xB22u};
  const Ridge front{292.0f, 6.0f, {0.031f, 0.067f, 0.13f}, 6.0f, 0xC33u};
  DrawHills(img, back, Hex(0x2A2752), Hex(0x1E1C40), Hex(0x2A2560), 0.0f, {}, moon);
  DrawHills(img, middle, Hex(0x18173A), Hex(0x121130), Hex(0x3A3472) * 0.55f, 7.0f, {}, moon);
  DrawCottage(img, 58, static_cast<int>(RidgeHeight(middle, 58.0f)) + 4, Hex(0x121130));

  std::vector<Tree> trees;
  Random rng(0x7EE5u);
  for (float x = -4.0f; x < 392.0f;) {
    const bool grove = std::fmod(x, 150.0f) < 70.0f;
    trees.push_back({x, rng.Range(7.0f, grove ? 17.0f : 11.0f)});
    x += grove ? rng.Range(3.0f, 7.0f) : rng.Range(9.0f, 30.0f);
  }
  DrawHills(img, front, Hex(0x0A0A1E), Hex(0x06061A), Hex(0x3A3472) * 0.5f, 6.0f, trees, moon);
  return img;
}

// G2: a calm sea under a crescent moon with drifting, moonlit clouds. Its top-left corner is
// what the window shows, so the moon, its wake on the water and the horizon all fall there.
Image PaintSea() {
  Image img(640, 512);
  const float horizon = 283.0f;
  PaintSky(img,
           Gradient{{{0.00f, Hex(0x060A22)},
                     {0.40f, Hex(0x0E1540)},
                     {0.80f, Hex(0x22245C)},
                     {1.00f, Hex(0x3E3272)}}},
           horizon);
  const Haze band{660.0f, 40.0f, 420.0f,        300.0f,        60.0f,
                  0.012f, 0.35f, Hex(0xA888D0), Hex(0x5A7ACC), 0x9E7Au};
  AddHaze(img, band, horizon);
  const Moon moon{352.0f, 19.0f, 13.0f, 5.8f, -3.5f, Hex(0xFFF1CC), 0x77A1u};
  AddMoonGlow(img, moon, 1.1f);
  AddStars(img, 0x5EED02u, 900, horizon, &band);
  DrawMoon(img, moon);

  const Color shadow = Hex(0x181C42);
  const Color rim = Hex(0x9E9CD2);
  AddClouds(img, {6.0f, 52.0f, 0.6f, 0.014f, 0.05f, 0.85f, 0xC10Du}, moon, shadow, rim);
  AddClouds(img, {80.0f, 210.0f, 0.9f, 0.010f, 0.020f, 1.0f, 0xC20Du}, moon, shadow, rim);
  AddClouds(img, {222.0f, 278.0f, 0.8f, 0.008f, 0.045f, 0.85f, 0xC30Du}, moon, Hex(0x1E1E48),
            Hex(0x5C5898));

  DrawSea(img, Sea{horizon, Hex(0x070B24), Hex(0x1C1F4E), 0x5EAu}, moon);
  DrawHeadland(img, horizon, -40.0f, 235.0f, 24.0f, Hex(0x0B0C24), 0xEAD1u);
  return img;
}

// ---------------------------------------------------------------------------------------------
// The window's icon: the design of icon_design.h at 32 x 32 in 16 colours, each pixel fully
// drawn or fully clear, as the window system's icon format wants.

constexpr std::array<std::uint32_t, 16> kIconPalette = {
    0x000000, 0x080C26, 0x0F1840, 0x172259, 0x1F2D70, 0x2B3C8A, 0x3D4FA8, 0x4E3E8E,
    0x7A6CC0, 0xA99BE0, 0xC79B3A, 0xE6C35C, 0xF6DD8C, 0xFFF2C4, 0xFFFFFF, 0x9CB8FF,
};

int NearestPaletteIndex(Color c) {
  int best = 0;
  float bestDistance = 1e9f;
  for (std::size_t i = 1; i < kIconPalette.size(); ++i) {  // 0 is reserved for see-through
    const Color p = Hex(kIconPalette[i]);
    // Weight green most, as the eye does, so dark blues don't collapse into each other.
    const float d = 0.3f * (c.r - p.r) * (c.r - p.r) + 0.5f * (c.g - p.g) * (c.g - p.g) +
                    0.2f * (c.b - p.b) * (c.b - p.b);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void WriteIcon(const std::filesystem::path& path) {
  constexpr int kSize = 32;
  constexpr int kSub = 8;
  std::array<std::array<int, kSize>, kSize> index{};
  std::array<std::array<bool, kSize>, kSize> opaque{};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      Color sum;
      float alpha = 0.0f;
      for (int s = 0; s < kSub * kSub; ++s) {
        const float px = static_cast<float>(x) + (static_cast<float>(s % kSub) + 0.5f) / kSub;
        const float py = static_cast<float>(y) + (static_cast<float>(s / kSub) + 0.5f) / kSub;
        const icon::Sample smp = icon::At(px, py, icon::Layout{});
        sum = sum + smp.color * smp.alpha;
        alpha += smp.alpha;
      }
      opaque[y][x] = alpha >= 0.5f * kSub * kSub;
      index[y][x] = opaque[y][x] ? NearestPaletteIndex(sum * (1.0f / alpha)) : 0;
    }
  }

  std::vector<std::uint8_t> out;
  auto put8 = [&](unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); };
  auto put16 = [&](unsigned v) {
    put8(v & 0xFF);
    put8((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  constexpr std::uint32_t kXorBytes = kSize * (kSize * 4 / 8);  // 16-byte rows, already aligned
  constexpr std::uint32_t kAndBytes = kSize * 4;                // 32 bits padded to 4 bytes
  constexpr std::uint32_t kImageBytes = 40 + 16 * 4 + kXorBytes + kAndBytes;

  put16(0);  // ICONDIR
  put16(1);
  put16(1);
  put8(kSize);  // ICONDIRENTRY
  put8(kSize);
  put8(16);
  put8(0);
  put16(1);
  put16(4);
  put32(kImageBytes);
  put32(6 + 16);

  put32(40);  // BITMAPINFOHEADER; height counts the XOR and AND bitmaps together
  put32(kSize);
  put32(kSize * 2);
  put16(1);
  put16(4);
  put32(0);
  put32(kXorBytes + kAndBytes);
  put32(0);
  put32(0);
  put32(16);
  put32(0);
  for (std::uint32_t rgb : kIconPalette) {
    put8(rgb & 0xFF);
    put8((rgb >> 8) & 0xFF);
    put8((rgb >> 16) & 0xFF);
    put8(0);
  }
  for (int y = kSize - 1; y >= 0; --y)
    for (int x = 0; x < kSize; x += 2)
      put8(static_cast<unsigned>(index[y][x] << 4 | index[y][x + 1]));
  for (int y = kSize - 1; y >= 0; --y) {
    std::uint32_t bits = 0;
    for (int x = 0; x < kSize; ++x)
      if (!opaque[y][x]) bits |= 0x80000000u >> x;
    put8(bits >> 24);
    put8((bits >> 16) & 0xFF);
    put8((bits >> 8) & 0xFF);
    put8(bits & 0xFF);
  }
  if (out.size() != 6 + 16 + kImageBytes) throw std::logic_error("icon layout drifted");

  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::filesystem::path root = argc > 1 ? argv[1] : ".";
    const auto pictures = root / "resources" / "pictures";
    const auto icons = root / "resources" / "icon";
    std::filesystem::create_directories(pictures);
    std::filesystem::create_directories(icons);
    WriteJpeg(PaintHills(), pictures / "G1.jpg", false);
    WriteJpeg(PaintSea(), pictures / "G2.jpg", true);
    WriteIcon(icons / "onirka.ico");
  } catch (const std::exception& e) {
    std::cerr << "make_pictures: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
