// A bitmap's size changes: what stays, what the added area is filled with, and what is refused.
// A canvas made on a bitmap keeps drawing on it across those changes.

#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"

namespace {

// Every pixel different, so a row copied to the wrong place shows.
void Number(TBitmap& bitmap) {
  for (int i = 0; i < bitmap.Width() * bitmap.Height(); ++i) {
    bitmap.Pixels()[i] = static_cast<TPixel>(0x10000 + i);
  }
}

}  // namespace

TEST(Bitmap, SetSizeKeepsTheTopLeftAndFillsTheRestWithTheColourGiven) {
  struct Case {
    const char* name;
    int width, height;
    TColor fill;
  };
  const std::vector<Case> cases = {
      {"wider and taller", 6, 5, TColor{0x123456}}, {"wider only", 7, 3, clBlack},
      {"narrower and taller", 2, 6, clBtnFace},     {"smaller", 3, 2, TColor{0x123456}},
      {"same size", 4, 3, TColor{0x123456}},        {"negative", -5, -1, TColor{0x123456}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap(4, 3);
    Number(bitmap);
    bitmap.SetSize(c.width, c.height, c.fill);
    const int w = std::max(c.width, 0);
    const int h = std::max(c.height, 0);
    ASSERT_EQ(bitmap.Width(), w);
    ASSERT_EQ(bitmap.Height(), h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const TPixel expected =
            x < 4 && y < 3 ? static_cast<TPixel>(0x10000 + y * 4 + x) : ColorToPixel(c.fill);
        ASSERT_EQ(bitmap.Pixel(x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

TEST(Bitmap, ANewBitmapIsWhite) {
  const TBitmap bitmap(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.Pixel(x, y), ColorToPixel(clWhite));
  }
}

TEST(Bitmap, ASizeBeyondAScreenBitmapIsRefusedAndTheOldPixelsStay) {
  for (const auto& [width, height] :
       std::vector<std::pair<int, int>>{{32768, 1}, {1, 32768}, {16384, 16384}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    TBitmap bitmap(4, 3);
    Number(bitmap);
    const std::vector<TPixel> before(bitmap.Pixels(), bitmap.Pixels() + 12);
    try {
      bitmap.SetSize(width, height, clBlack);
      ADD_FAILURE() << "no exception";
    } catch (const EOutOfResources& e) {
      EXPECT_EQ(e.Message(), "Out of system resources");
    }
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(std::vector<TPixel>(bitmap.Pixels(), bitmap.Pixels() + 12), before);
  }
}

// Controls keep a canvas beside their bitmap and resize the bitmap before each painting: the
// canvas must draw on the new pixels, with the brush and font it was given before.
TEST(Bitmap, ACanvasMadeOnABitmapFollowsItsResizes) {
  TBitmap bitmap;
  TCanvas canvas(bitmap);
  canvas.Brush().Color = clRed;
  EXPECT_TRUE(canvas.ClipRect().IsEmpty());
  canvas.FillRect({0, 0, 10, 10});  // nothing to draw on yet

  bitmap.SetSize(5, 4, clBlack);
  EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 5, 4}));
  canvas.FillRect({1, 1, 10, 10});
  EXPECT_EQ(bitmap.Pixel(0, 0), ColorToPixel(clBlack));
  EXPECT_EQ(bitmap.Pixel(4, 3), ColorToPixel(clRed));

  bitmap.SetSize(2, 2, clWhite);
  canvas.SetPixel(1, 0, clGreen);
  EXPECT_EQ(bitmap.Pixel(1, 0), ColorToPixel(clGreen));
  EXPECT_EQ(canvas.GetPixel(1, 1), clRed);
  EXPECT_EQ(canvas.GetPixel(2, 1), clNone) << "outside the bitmap as it is now";
}
