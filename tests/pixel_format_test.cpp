// The back buffer's pixels written into every TrueColor layout a display may have.

#include "platform/backend/x11/pixel_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/bitmap.h"

namespace {

// Each colour layout is run through two parameterised tests: one converts single 0xRRGGBB values
// and compares them with the table, the other copies part of a small bitmap into a raw byte image
// and reads it back. A separate test covers formats that must report themselves invalid. A new
// table row is picked up by both parameterised tests.
struct TFormatCase {
  const char* name;
  uint32_t red, green, blue;
  int bitsPerPixel;
  uint32_t white, pureRed, pureGreen, pureBlue, grey80;  // grey80: 0x808080
};

// Channels are widened or narrowed to the mask's width, so full intensity must fill the mask. In
// depth30, 0x80 becomes 0x202 in each 10-bit field; a plain shift would give 0x200, and white
// would miss 0x3FF.
const TFormatCase kFormats[] = {
    {"depth15", 0x7C00, 0x03E0, 0x001F, 16, 0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x4210},
    {"depth16", 0xF800, 0x07E0, 0x001F, 16, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410},
    {"depth24", 0xFF0000, 0x00FF00, 0x0000FF, 32, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080},
    {"depth24bgr", 0x0000FF, 0x00FF00, 0xFF0000, 32, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000,
     0x808080},
    {"packed24", 0xFF0000, 0x00FF00, 0x0000FF, 24, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
     0x808080},
    {"depth30", 0x3FF00000, 0x000FFC00, 0x000003FF, 32, 0x3FFFFFFF, 0x3FF00000, 0x000FFC00,
     0x000003FF, 0x20280A02},
};

class PixelFormat : public testing::TestWithParam<TFormatCase> {};

TEST_P(PixelFormat, PrimariesWhiteAndGrey) {
  const TFormatCase& c = GetParam();
  const TPixelFormat format(c.red, c.green, c.blue, c.bitsPerPixel);
  ASSERT_TRUE(format.Valid());
  EXPECT_EQ(format.Convert(0xFFFFFF), c.white);
  EXPECT_EQ(format.Convert(0xFF0000), c.pureRed);
  EXPECT_EQ(format.Convert(0x00FF00), c.pureGreen);
  EXPECT_EQ(format.Convert(0x0000FF), c.pureBlue);
  EXPECT_EQ(format.Convert(0x808080), c.grey80);
  EXPECT_EQ(format.Convert(0), 0u);
}

// Only the rectangle asked for is written, at its own place, in rows of the image's stride,
// least significant byte first; nothing outside the buffer is touched.
TEST_P(PixelFormat, CopiesOnlyTheRectangle) {
  const TFormatCase& c = GetParam();
  const TPixelFormat format(c.red, c.green, c.blue, c.bitsPerPixel);
  TBitmap buffer(5, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) buffer.Pixels()[y * 5 + x] = 0xFFFFFF;
  }
  // One red pixel among white ones shows whether source coordinates are kept.
  buffer.Pixels()[2 * 5 + 3] = 0xFF0000;
  const int bytes = c.bitsPerPixel / 8;
  const size_t stride = 5 * bytes + 3;  // padded, as servers pad rows
  std::vector<uint8_t> image(stride * 4, 0xAB);
  // Right and bottom are exclusive: columns 2 to 4 of rows 1 and 2 are written, the 9 being cut to
  // the width 5.
  format.CopyRect(buffer, {2, 1, 9, 3}, image.data(), stride);  // runs past the right edge
  // Assembles the pixel byte by byte, so the check doesn't depend on the host's byte order or on
  // alignment.
  auto at = [&](int x, int y) {
    uint32_t v = 0;
    for (int b = 0; b < bytes; ++b) v |= uint32_t{image[y * stride + x * bytes + b]} << (8 * b);
    return v;
  };
  EXPECT_EQ(at(3, 2), c.pureRed);
  EXPECT_EQ(at(2, 1), c.white);
  EXPECT_EQ(at(4, 2), c.white);
  const uint32_t untouched = bytes == 2 ? 0xABAB : bytes == 3 ? 0xABABAB : 0xABABABAB;
  EXPECT_EQ(at(1, 1), untouched);
  EXPECT_EQ(at(2, 0), untouched);
  EXPECT_EQ(at(2, 3), untouched);
  EXPECT_EQ(image[1 * stride + 5 * bytes], 0xAB) << "row padding written";
}

INSTANTIATE_TEST_SUITE_P(Layouts, PixelFormat, testing::ValuesIn(kFormats),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(PixelFormat, RefusesWhatCannotBeShown) {
  EXPECT_FALSE(TPixelFormat(0, 0, 0, 8).Valid());
  // Well-formed 3-3-2 masks are still refused at 8 bits per pixel.
  EXPECT_FALSE(TPixelFormat(0xE0, 0x1C, 0x03, 8).Valid());
  EXPECT_FALSE(TPixelFormat().Valid());
}

}  // namespace
