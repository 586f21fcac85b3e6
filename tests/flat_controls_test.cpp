// The flat button and the flat edit of the main window: their looks in every state and the rules
// for hover and click.

#include <gtest/gtest.h>

#include "tests/main_form_test.h"

namespace {

class FlatControls : public TMainFormTest {
 protected:
  void SetUp() override {
    TMainFormTest::SetUp();
    app.Backend().RunFor(3000);
  }
};

constexpr TPixel kWhite = 0xFFFFFF;
constexpr TPixel kGrey = 0x808080;
constexpr TPixel kDown = 0xD9D6C5;  // red 217, green 214, blue 197

}  // namespace

TEST_F(FlatControls, ButtonLooksForEachState) {
  // "X" spans 339..363 × 33..51; sample its frame and its fill away from the caption.
  auto frame = [&] {
    return std::vector<TPixel>{Pixel(339, 33), Pixel(363, 51), Pixel(339, 51), Pixel(363, 33)};
  };
  EXPECT_EQ(frame(), std::vector<TPixel>(4, kWhite));
  EXPECT_EQ(Pixel(341, 35), 0u) << "normal: black";
  Send(TInputEvent::MouseMove, 341, 35);
  EXPECT_EQ(Pixel(341, 35), kGrey) << "mouse over: grey";
  Send(TInputEvent::MouseDown, 341, 35);
  EXPECT_EQ(Pixel(341, 35), kDown) << "pressed: pale";
  EXPECT_EQ(frame(), std::vector<TPixel>(4, kWhite));
  Send(TInputEvent::MouseMove, 200, 150, mbLeft, ssLeft);
  EXPECT_EQ(Pixel(341, 35), kGrey) << "held outside: as mouse over";
  Send(TInputEvent::MouseUp, 200, 150);
  EXPECT_TRUE(Form1->closeb->Visible()) << "released outside: no click";
  app.Backend().RunFor(150);
  EXPECT_EQ(Pixel(341, 35), 0u) << "the hover timer ends the hover once the pointer is gone";
}

TEST_F(FlatControls, CaptionMovesOnePixelWhilePressed) {
  // The caption's pixels: whatever differs from the fill inside the frame.
  auto caption = [&] {
    const TPixel fill = Pixel(313, 36);
    std::vector<TPixel> pixels;
    for (int y = 34; y < 51; ++y) {
      for (int x = 312; x < 335; ++x) pixels.push_back(Pixel(x, y) != fill ? 1 : 0);
    }
    return pixels;
  };
  Send(TInputEvent::MouseMove, 313, 35);
  const auto over = caption();
  Send(TInputEvent::MouseDown, 313, 35);
  const auto down = caption();
  EXPECT_NE(over, down);
  Send(TInputEvent::MouseMove, 313, 35, mbLeft, ssLeft);
  Send(TInputEvent::MouseMove, 250, 35, mbLeft, ssLeft);
  EXPECT_EQ(caption(), over);
}

TEST_F(FlatControls, OnlyTheLeftButtonReleasedInsideClicks) {
  int minimised = 0;
  Form1->minim->OnClick = [&](TObject*) { ++minimised; };
  Send(TInputEvent::MouseDown, 320, 40, mbRight);
  Send(TInputEvent::MouseUp, 320, 40, mbRight);
  EXPECT_EQ(minimised, 0);
  Send(TInputEvent::MouseDown, 320, 40);
  Send(TInputEvent::MouseUp, 320, 40);
  EXPECT_EQ(minimised, 1);
}

TEST_F(FlatControls, EditFrameAndFillFollowFocusAndHover) {
  // szuk spans 76..363 × 54..72: a one-pixel white frame, then the fill.
  EXPECT_EQ(Pixel(76, 54), kWhite);
  EXPECT_EQ(Pixel(363, 72), kWhite);
  EXPECT_EQ(Pixel(78, 60), kGrey) << "focused after the reveal";
  KeyEvent(TInputEvent::KeyDown, VK::Tab);
  EXPECT_EQ(Pixel(78, 60), 0u) << "not focused, not hovered: black";
  EXPECT_EQ(Pixel(77, 55), 0u) << "the inner rings take the fill colour";
  Send(TInputEvent::MouseMove, 200, 60);
  EXPECT_EQ(Pixel(78, 60), kGrey) << "hovered";
  Send(TInputEvent::MouseMove, 200, 200);
  EXPECT_EQ(Pixel(78, 60), 0u);
}

TEST_F(FlatControls, NoHoverWhileTheWindowIsInactive) {
  Send(TInputEvent::Deactivated);
  Send(TInputEvent::MouseMove, 341, 35);
  EXPECT_EQ(Pixel(341, 35), 0u);
}
