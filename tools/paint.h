// Colour arithmetic shared by the tools that paint Onirka's pictures and icons. Colours are
// floats in [0, 1] per channel so blends and averages keep their precision until written out.
#pragma once

#include <algorithm>
#include <cstdint>

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

constexpr Color operator+(Color a, Color b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
constexpr Color operator*(Color a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
constexpr Color operator*(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}
constexpr Color Mix(Color a, Color b, float t) {
  return a * (1.0f - t) + b * t;
}

constexpr Color Hex(std::uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f};
}

inline float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

inline float SmoothStep(float edge0, float edge1, float x) {
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}
