// Draws the desktop's icons from icon_design.h: hicolor PNGs at every size desktops ask for,
// each fitted to its own pixel grid, and the scalable SVG. Deterministic: a rerun on the same
// toolchain changes no bytes.
//
// Usage: make_icons [repository-root]   (defaults to the current directory)

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "icon_design.h"
#include "paint.h"

namespace {

constexpr std::array kSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// ---------------------------------------------------------------------------------------------
// PNG pictures

std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// Each pixel averages a 16 x 16 grid of samples: smooth curves, and straight edges that the
// fitted layout already put on pixel boundaries stay hard.
std::vector<std::uint8_t> RenderRgba(int size) {
  constexpr int kSub = 16;
  const icon::Layout layout = icon::FitToPixels(size);
  const float unitsPerPixel = icon::kUnits / static_cast<float>(size);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Color sum;
      float alpha = 0.0f;
      for (int s = 0; s < kSub * kSub; ++s) {
        const float px = (static_cast<float>(x) + (static_cast<float>(s % kSub) + 0.5f) / kSub);
        const float py = (static_cast<float>(y) + (static_cast<float>(s / kSub) + 0.5f) / kSub);
        const icon::Sample smp = icon::At(px * unitsPerPixel, py * unitsPerPixel, layout);
        sum = sum + smp.color * smp.alpha;
        alpha += smp.alpha;
      }
      const Color c = alpha > 0.0f ? sum * (1.0f / alpha) : Color{};
      rgba.push_back(ToByte(c.r));
      rgba.push_back(ToByte(c.g));
      rgba.push_back(ToByte(c.b));
      rgba.push_back(ToByte(alpha / (kSub * kSub)));
    }
  }
  return rgba;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// A plain 8-bit RGBA PNG with no time or text chunks, so the bytes depend on the pixels alone.
std::vector<std::uint8_t> EncodePng(int size, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> raw;
  const std::size_t stride = static_cast<std::size_t>(size) * 4;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    const auto row = rgba.begin() + static_cast<std::ptrdiff_t>(stride * y);
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("zlib could not compress the picture");
  packed.resize(packedSize);

  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(size));
  PutBigEndian(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(),
                {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter kinds, no interlace

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

// ---------------------------------------------------------------------------------------------
// The scalable icon

struct Point {
  double x;
  double y;
};

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string Hex6(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
  return text;
}

std::string HexOf(Color c) {
  return Hex6(static_cast<std::uint32_t>(ToByte(c.r)) << 16 |
              static_cast<std::uint32_t>(ToByte(c.g)) << 8 | ToByte(c.b));
}

// A linear gradient whose colour goes with the square of the position, as the raster's does;
// nine stops keep the piecewise-linear curve within a shade of the true one.
std::string SquaredGradient(const char* id, Point from, Point to, std::uint32_t a, std::uint32_t b,
                            bool squared) {
  std::ostringstream svg;
  svg << "    <linearGradient id=\"" << id << "\" gradientUnits=\"userSpaceOnUse\" x1=\""
      << Number(from.x) << "\" y1=\"" << Number(from.y) << "\" x2=\"" << Number(to.x) << "\" y2=\""
      << Number(to.y) << "\">\n";
  const int stops = squared ? 8 : 1;
  for (int i = 0; i <= stops; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(stops);
    svg << "      <stop offset=\"" << Number(t) << "\" stop-color=\""
        << HexOf(Mix(Hex(a), Hex(b), squared ? t * t : t)) << "\"/>\n";
  }
  svg << "    </linearGradient>\n";
  return svg.str();
}

std::string RoundedSquare(double inset, double radius, const char* fill) {
  return "  <rect x=\"" + Number(inset) + "\" y=\"" + Number(inset) + "\" width=\"" +
         Number(icon::kUnits - 2 * inset) + "\" height=\"" + Number(icon::kUnits - 2 * inset) +
         "\" rx=\"" + Number(radius) + "\" fill=\"url(#" + fill + ")\"/>\n";
}

// The moon's disc less the shadow's: an arc along the moon's edge between the two points where
// the circles cross, then back along the shadow's edge inside the moon.
std::string CrescentPath() {
  const double dx = icon::kShadowX - icon::kMoonX;
  const double dy = icon::kShadowY - icon::kMoonY;
  const double d = std::hypot(dx, dy);
  const double r0 = icon::kMoonRadius;
  const double r1 = icon::kShadowRadius;
  const double along = (r0 * r0 - r1 * r1 + d * d) / (2 * d);
  const double across = std::sqrt(r0 * r0 - along * along);
  const Point mid = {icon::kMoonX + dx * along / d, icon::kMoonY + dy * along / d};
  const Point p = {mid.x + dy * across / d, mid.y - dx * across / d};
  const Point q = {mid.x - dy * across / d, mid.y + dx * across / d};
  // Which way round each arc goes is read off the geometry instead of guessed: the moon's arc
  // is the one whose middle lies outside the shadow.
  const double a0 = std::atan2(p.y - icon::kMoonY, p.x - icon::kMoonX);
  const double a1 = std::atan2(q.y - icon::kMoonY, q.x - icon::kMoonX);
  double sweep = std::fmod(a1 - a0 + 4 * std::numbers::pi, 2 * std::numbers::pi);
  const double middle = a0 + sweep / 2;
  const bool outside = std::hypot(icon::kMoonX + r0 * std::cos(middle) - icon::kShadowX,
                                  icon::kMoonY + r0 * std::sin(middle) - icon::kShadowY) > r1;
  if (!outside) sweep = 2 * std::numbers::pi - sweep;
  const int moonSweepFlag = outside ? 1 : 0;
  const int moonLarge = sweep > std::numbers::pi ? 1 : 0;
  // Back along the shadow, the short way, turning the other way round.
  std::ostringstream path;
  path << "M" << Number(p.x) << " " << Number(p.y) << "A" << Number(r0) << " " << Number(r0)
       << " 0 " << moonLarge << " " << moonSweepFlag << " " << Number(q.x) << " " << Number(q.y)
       << "A" << Number(r1) << " " << Number(r1) << " 0 0 " << (1 - moonSweepFlag) << " "
       << Number(p.x) << " " << Number(p.y) << "Z";
  return path.str();
}

// The star's outline: |dx|^p + |dy|^p = 1 traced as x = cos^(2/p), y = sin^(2/p) per quadrant.
std::string StarPath(const icon::Layout& l) {
  constexpr int kStepsPerQuarter = 24;
  const double power = 2.0 / icon::kStarPinch;
  std::ostringstream path;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double sx = (quarter == 0 || quarter == 3) ? 1 : -1;
    const double sy = quarter < 2 ? -1 : 1;
    for (int i = 0; i < kStepsPerQuarter; ++i) {
      // Odd quarters run backwards so the outline goes round in one direction.
      const int step = quarter % 2 == 0 ? i : kStepsPerQuarter - i;
      const double angle = std::numbers::pi / 2 * step / kStepsPerQuarter;
      const double x = l.starX + sx * l.starSize * std::pow(std::cos(angle), power);
      const double y = l.starY + sy * l.starSize * std::pow(std::sin(angle), power);
      path << (quarter == 0 && i == 0 ? "M" : "L") << Number(x) << " " << Number(y);
    }
  }
  path << "Z";
  return path.str();
}

std::string Svg() {
  const icon::Layout l;
  const double inset = icon::kUnits / 2 - l.tileHalf;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 "
      << Number(icon::kUnits) << " " << Number(icon::kUnits) << "\">\n"
      << "  <defs>\n"
      << SquaredGradient("rim", {0, 0}, {0, icon::kUnits}, icon::kRimTop, icon::kRimBottom, false)
      << SquaredGradient("night", {0, 0}, {0, icon::kUnits}, icon::kNightTop, icon::kNightBottom,
                         true);
  // The moon's shade is 0 at the light's origin and 1 one run further along its direction.
  const double gx = 1.0 / icon::kLightRunX;
  const double gy = 1.0 / icon::kLightRunY;
  const double norm = gx * gx + gy * gy;
  svg << SquaredGradient("moon", {icon::kLightX, icon::kLightY},
                         {icon::kLightX + gx / norm, icon::kLightY + gy / norm}, icon::kMoonLight,
                         icon::kMoonShade, true)
      << "  </defs>\n"
      << RoundedSquare(inset, l.tileRadius, "rim")
      << RoundedSquare(inset + l.rim, l.tileRadius - l.rim, "night") << "  <path d=\""
      << CrescentPath() << "\" fill=\"url(#moon)\"/>\n"
      << "  <path d=\"" << StarPath(l) << "\" fill=\"" << Hex6(icon::kStar) << "\"/>\n"
      << "  <circle cx=\"" << Number(l.dotX) << "\" cy=\"" << Number(l.dotY) << "\" r=\""
      << Number(l.dotRadius) << "\" fill=\"" << Hex6(icon::kDot) << "\"/>\n"
      << "</svg>\n";
  return svg.str();
}

// The window's own icons, as the window system takes them: for each size its width, its height
// and its 0xAARRGGBB pixels, every number 32 bits little-endian.
std::string WindowIcons() {
  std::string bytes;
  auto put = [&](std::uint32_t v) {
    for (int b = 0; b < 4; ++b) bytes += static_cast<char>((v >> (8 * b)) & 0xFF);
  };
  for (const int size : {16, 32, 48, 64}) {
    put(static_cast<std::uint32_t>(size));
    put(static_cast<std::uint32_t>(size));
    const std::vector<std::uint8_t> rgba = RenderRgba(size);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
      put(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
          std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    }
  }
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::filesystem::path root = argc > 1 ? argv[1] : ".";
    const auto hicolor = root / "resources" / "icon" / "hicolor";
    for (int size : kSizes) {
      const std::string dir = std::to_string(size) + "x" + std::to_string(size);
      const std::vector<std::uint8_t> png = EncodePng(size, RenderRgba(size));
      WriteFile(hicolor / dir / "apps" / "onirka.png", std::string(png.begin(), png.end()));
    }
    WriteFile(hicolor / "scalable" / "apps" / "onirka.svg", Svg());
    WriteFile(root / "resources" / "icon" / "window-icons.bin", WindowIcons());
  } catch (const std::exception& e) {
    std::cerr << "make_icons: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
