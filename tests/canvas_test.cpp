// Copying one bitmap into another through a clipped canvas: whatever the place asked for, only
// the part inside the clip is written, and a place wholly outside writes nothing.

#include <gtest/gtest.h>

#include "platform/graphics/bitmap.h"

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
  target.Canvas().Brush().Color = clBlack;
  target.Canvas().FillRect({0, 0, 20, 10});

  target.Canvas().CopyFrom(c.at.X, c.at.Y, source, c.sourceRect);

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
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });
