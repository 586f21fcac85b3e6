// Copying one bitmap into another through a clipped canvas: whatever the place asked for, only
// the part inside the clip is written, and a place wholly outside writes nothing. Drawing a
// transparent one leaves the key colour's pixels out.

#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"

namespace {

struct CopyCase {
  const char* name;
  TPoint at;
  TRect sourceRect;
  TRect written;  // where the destination changes
};

void PrintTo(const CopyCase& c, std::ostream* out) {
  *out << c.name;
}

class CanvasCopy : public testing::TestWithParam<CopyCase> {};

}  // namespace

TEST_P(CanvasCopy, WritesOnlyInsideTheClip) {
  const CopyCase& c = GetParam();
  TBitmap source(8, 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) source.Pixels()[y * 8 + x] = static_cast<TPixel>(y * 16 + x + 1);
  }
  TBitmap target(20, 10);
  TCanvas canvas(target);
  canvas.Brush().Color = clBlack;
  canvas.FillRect({0, 0, 20, 10});

  canvas.CopyFrom(c.at.X, c.at.Y, source, c.sourceRect);

  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const TPixel expected =
          c.written.Contains(x, y)
              ? source.Pixel(x - c.at.X + c.sourceRect.Left, y - c.at.Y + c.sourceRect.Top)
              : 0u;
      ASSERT_EQ(target.Pixel(x, y), expected) << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Canvas, CanvasCopy,
    testing::Values(CopyCase{"Inside", {2, 2}, {0, 0, 8, 6}, {2, 2, 10, 8}},
                    CopyCase{"AcrossTheRightEdge", {16, 2}, {0, 0, 8, 6}, {16, 2, 20, 8}},
                    CopyCase{"AcrossTheTopLeftCorner", {-3, -2}, {0, 0, 8, 6}, {0, 0, 5, 4}},
                    CopyCase{
                        "SourceRectPartlyOutsideTheSource", {0, 0}, {-2, -1, 4, 3}, {2, 1, 6, 4}},
                    CopyCase{"RightOfTheClip", {25, 2}, {0, 0, 8, 6}, {}},
                    CopyCase{"LeftOfTheClip", {-30, 2}, {0, 0, 8, 6}, {}},
                    CopyCase{"BelowTheClip", {2, 15}, {0, 0, 8, 6}, {}}),
    [](const testing::TestParamInfo<CopyCase>& tested) { return std::string(tested.param.name); });

// A transparent bitmap leaves the key colour's pixels as they were, whatever the row's width,
// wherever the keyed pixels fall and however far the row is clipped.
TEST(CanvasDraw, KeyColouredPixelsLeaveTheTargetAsItWas) {
  const TPixel key = ColorToPixel(clGreen);
  for (int width = 1; width <= 11; ++width) {
    for (int clipLeft = 0; clipLeft < 3; ++clipLeft) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", clipped from " << clipLeft);
      TBitmap source(width, 2);
      for (int x = 0; x < width; ++x) {
        // Keyed runs of one, two and three pixels, between drawn ones.
        source.Pixels()[x] = (x % 3 == 1) ? key : static_cast<TPixel>(0x100 + x);
        source.Pixels()[width + x] = (x % 4 != 0) ? key : static_cast<TPixel>(0x200 + x);
      }
      source.SetTransparent(true);
      source.SetTransparentColor(clGreen);
      TBitmap target(16, 2);
      for (int i = 0; i < 32; ++i) target.Pixels()[i] = static_cast<TPixel>(0x900 + i);
      const std::vector<TPixel> before(target.Pixels(), target.Pixels() + 32);

      TCanvas canvas(&target.Surface(), {0, 0}, {clipLeft, 0, 16, 2});
      canvas.Draw(0, 0, source);

      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) {
          const bool drawn = x >= clipLeft && x < width && source.Pixel(x, y) != key;
          ASSERT_EQ(target.Pixel(x, y), drawn ? source.Pixel(x, y) : before[y * 16 + x])
              << "at " << x << "," << y;
        }
      }
    }
  }
}
