// A window surface has the display's pixel format, not the back buffer's: 16-bit displays give
// two bytes a pixel, and an X server without shared memory gives a plain heap block of exactly
// that size. The surfaces here are laid over exact-size blocks so a sanitizer build sees every
// byte written past them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/backend/sdl/surface_copy.h"
#include "platform/graphics/bitmap.h"

namespace {

struct FormatCase {
  const char* name;
  Uint32 format;
  int significantBits;  // per channel, so a 5-bit channel compares its top 5 bits only
};

void PrintTo(const FormatCase& c, std::ostream* out) {
  *out << c.name;
}

class SurfaceOverBlock {
 public:
  SurfaceOverBlock(int width, int height, Uint32 format) {
    const int pitch = width * SDL_BYTESPERPIXEL(format);
    block_.assign(static_cast<size_t>(pitch) * height, 0xA5);
    surface_ = SDL_CreateRGBSurfaceWithFormatFrom(block_.data(), width, height,
                                                  SDL_BITSPERPIXEL(format), pitch, format);
  }
  ~SurfaceOverBlock() { SDL_FreeSurface(surface_); }
  SDL_Surface* Get() const { return surface_; }
  // The pixel read back as 0x00RRGGBB.
  TPixel At(int x, int y) const {
    TPixel pixel = 0;
    const Uint8* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch +
                     x * surface_->format->BytesPerPixel;
    SDL_ConvertPixels(1, 1, surface_->format->format, p, surface_->pitch, SDL_PIXELFORMAT_RGB888,
                      &pixel, 4);
    return pixel & 0xFFFFFFu;
  }
  bool Untouched(int x, int y) const {
    const Uint8* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch +
                     x * surface_->format->BytesPerPixel;
    for (int i = 0; i < surface_->format->BytesPerPixel; ++i) {
      if (p[i] != 0xA5) return false;
    }
    return true;
  }

 private:
  std::vector<Uint8> block_;
  SDL_Surface* surface_ = nullptr;
};

TPixel Keep(TPixel pixel, int bits) {
  const TPixel channel = (0xFFu << (8 - bits)) & 0xFFu;
  return pixel & ((channel << 16) | (channel << 8) | channel);
}

}  // namespace

class SurfaceFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SurfaceFormats, DirtyRectanglesArriveInTheSurfacesOwnFormat) {
  const FormatCase& c = GetParam();
  // The buffer is wider than the surface and the surface taller than the buffer, so clipping
  // to each side of both is exercised.
  TBitmap buffer(45, 20);
  for (int y = 0; y < buffer.Height(); ++y) {
    for (int x = 0; x < buffer.Width(); ++x) {
      buffer.Pixels()[y * buffer.Width() + x] =
          (static_cast<TPixel>(x * 5) << 16) | (static_cast<TPixel>(y * 12) << 8) | 0x80u;
    }
  }
  SurfaceOverBlock surface(37, 29, c.format);
  ASSERT_NE(surface.Get(), nullptr) << SDL_GetError();

  const std::vector<TRect> copied = CopyToSurface(
      buffer, {{0, 0, 45, 20}, {40, 5, 50, 9}, {3, 3, 3, 8}, {30, 18, 60, 40}}, surface.Get());

  const std::vector<TRect> expected{{0, 0, 37, 20}, {30, 18, 37, 20}};
  EXPECT_EQ(copied, expected) << "clipped to both, empty ones dropped";
  for (int y = 0; y < 29; ++y) {
    for (int x = 0; x < 37; ++x) {
      if (y < 20) {
        ASSERT_EQ(Keep(surface.At(x, y), c.significantBits),
                  Keep(buffer.Pixel(x, y), c.significantBits))
            << c.name << " at " << x << "," << y;
      } else {
        ASSERT_TRUE(surface.Untouched(x, y)) << c.name << " below the buffer at " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Display, SurfaceFormats,
                         ::testing::Values(FormatCase{"RGB555", SDL_PIXELFORMAT_RGB555, 5},
                                           FormatCase{"RGB565", SDL_PIXELFORMAT_RGB565, 5},
                                           FormatCase{"RGB24", SDL_PIXELFORMAT_RGB24, 8},
                                           FormatCase{"BGR24", SDL_PIXELFORMAT_BGR24, 8},
                                           FormatCase{"RGB888", SDL_PIXELFORMAT_RGB888, 8},
                                           FormatCase{"BGR888", SDL_PIXELFORMAT_BGR888, 8},
                                           FormatCase{"ARGB8888", SDL_PIXELFORMAT_ARGB8888, 8}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           return std::string(info.param.name);
                         });
