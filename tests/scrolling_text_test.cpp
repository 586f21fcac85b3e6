// The credits marquee: its scroll position and wrap rules, the colour ramp of its edge fade, and
// the pixels its frames put on the screen.

#include "controls/scrolling_text/scrolling_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "platform/core/cp1250.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/panel.h"
#include "tests/test_support.h"

namespace {

constexpr TColor kMagenta{0xFF00FF};

std::vector<int32_t> Range(int32_t from, int32_t to, int32_t step) {
  std::vector<int32_t> values;
  for (int32_t v = from; step > 0 ? v <= to : v >= to; v += step) values.push_back(v);
  return values;
}

std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool IsGrey(TColor c) {
  return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
}

// A bare window with marquees on it, on the headless screen.
class MarqueeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 80);
    Application.AdoptForm(form);
  }

  TScrollingText* Add(int width, int height, TWinControl* parent = nullptr) {
    auto* marquee = new TScrollingText(form);
    marquee->SetParent(parent != nullptr ? parent : form);
    marquee->SetBounds(10, 10, width, height);
    return marquee;
  }

  // The look of the main window's credits line.
  TScrollingText* AddCredits(int width, int height, const std::string& text) {
    TScrollingText* marquee = Add(width, height);
    marquee->SetText(text);
    marquee->SetBackgroundColor(clBlack);
    marquee->Font().SetColor(clWhite);
    marquee->Loaded();
    return marquee;
  }

  void Show() { form->Show(); }

  // A tick as the loop delivers it: the timer, then the form's paint pass.
  void Tick(const TScrollingText& marquee, int count = 1) {
    for (int i = 0; i < count; ++i) {
      marquee.ScrollTimer().OnTimer()(nullptr);
      form->Update();
    }
  }

  std::vector<int32_t> Offsets(const TScrollingText& marquee, int ticks) {
    std::vector<int32_t> offsets;
    for (int i = 0; i < ticks; ++i) {
      Tick(marquee);
      offsets.push_back(marquee.ScrollOffset());
    }
    return offsets;
  }

  static int Pass(const TScrollingText& marquee) {
    return marquee.TextStrip().Width() - marquee.Width();
  }

  const TBitmap& Screen() { return app.Backend().MainWindow()->screen; }

  // What the screen shows of a marquee, column by column.
  TColor Shown(const TScrollingText& marquee, int x, int y) {
    const TPoint origin = marquee.FormOrigin();
    return PixelToColor(Screen().Pixel(origin.X + x, origin.Y + y));
  }

  // Calls `check` with every pixel of the marquee on the screen, after each tick of one pass.
  void OverOnePass(const TScrollingText& marquee,
                   const std::function<void(int x, int y, TColor c)>& check) {
    const int ticks = Pass(marquee);
    for (int t = 0; t < ticks; ++t) {
      Tick(marquee);
      for (int y = 0; y < marquee.Height(); ++y) {
        for (int x = 0; x < marquee.Width(); ++x) check(x, y, Shown(marquee, x, y));
      }
      if (::testing::Test::HasFailure()) return;
    }
  }

  // A text exactly `width` pixels wide in the marquee's font.
  static std::string TextOfWidth(TScrollingText& marquee, int width) {
    auto measure = [&](const std::string& text) {
      marquee.SetText(text);
      return marquee.TextStrip().Width() - 2 * marquee.Width();
    };
    const std::string glyphs = "il.1xoMW";
    for (char a : glyphs) {
      for (char b : glyphs) {
        const int wa = measure(std::string(1, a));
        const int wb = measure(std::string(1, b));
        for (int na = 0; na * wa <= width; ++na) {
          if ((width - na * wa) % wb == 0) {
            return std::string(static_cast<size_t>(na), a) +
                   std::string(static_cast<size_t>((width - na * wa) / wb), b);
          }
        }
      }
    }
    return {};
  }

  THeadlessApp app;
  TForm* form = nullptr;
};

// --- Construction and properties -----------------------------------------------------------

TEST_F(MarqueeTest, ScrollingTextDefaultsAndAnInstanceMadeInCodeIsReadyToScroll) {
  TScrollingText marquee(nullptr);
  EXPECT_EQ(marquee.Width(), 50);
  EXPECT_EQ(marquee.Height(), 18);
  EXPECT_EQ(marquee.Text(), "Text");
  EXPECT_EQ(marquee.Speed(), 50);
  EXPECT_EQ(marquee.ScrollTimer().Interval(), 50u);
  EXPECT_TRUE(marquee.ScrollTimer().Running());
  EXPECT_EQ(marquee.BackgroundColor(), clBtnFace);
  EXPECT_EQ(marquee.EdgeFadeWidth(), 15);
  EXPECT_EQ(marquee.Layout(), tlCenter);
  EXPECT_EQ(marquee.TextDirection(), tdLeftToRight);
  EXPECT_EQ(marquee.PixelJump(), 1);
  EXPECT_EQ(marquee.Font().Color(), clWindowText);
  EXPECT_TRUE(marquee.ParentFont());
  EXPECT_TRUE(marquee.Enabled());
  EXPECT_TRUE(marquee.Visible());
  EXPECT_TRUE(marquee.TextStrip().Transparent());
  // Without Loaded, "Text" is already rendered and the position is the start of a pass.
  EXPECT_GT(marquee.TextStrip().Width(), 2 * 50);
  EXPECT_EQ(marquee.TextStrip().Height(), 18);
  EXPECT_EQ(marquee.FadeLayer().Width(), 50);
  EXPECT_EQ(marquee.ComposeBuffer().Width(), 50);
  EXPECT_EQ(marquee.ScrollOffset(), 50 - marquee.TextStrip().Width());
}

// Each look property rebuilds when it changes and does nothing at all when assigned its own
// value. While a design is applied a resize does not reach the control, which leaves the strip a
// size behind: that stale size shows whether an assignment rebuilt.
TEST_F(MarqueeTest, ScrollingTextSettersCompareFirstAndRebuildOnChange) {
  struct Case {
    const char* name;
    std::function<void(TScrollingText&)> same;
    std::function<void(TScrollingText&)> different;
  };
  const std::vector<Case> cases = {
      {"Text", [](TScrollingText& s) { s.SetText("abc"); },
       [](TScrollingText& s) { s.SetText("abd"); }},
      {"BackgroundColor", [](TScrollingText& s) { s.SetBackgroundColor(clBlack); },
       [](TScrollingText& s) { s.SetBackgroundColor(clGray); }},
      {"EdgeFadeWidth", [](TScrollingText& s) { s.SetEdgeFadeWidth(15); },
       [](TScrollingText& s) { s.SetEdgeFadeWidth(3); }},
      {"Layout", [](TScrollingText& s) { s.SetLayout(tlCenter); },
       [](TScrollingText& s) { s.SetLayout(tlBottom); }},
      {"TextDirection", [](TScrollingText& s) { s.SetTextDirection(tdLeftToRight); },
       [](TScrollingText& s) { s.SetTextDirection(tdRightToLeft); }},
      {"Font", [](TScrollingText& s) { s.Font().SetColor(clWhite); },
       [](TScrollingText& s) { s.Font().SetColor(clGray); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScrollingText* marquee = Add(100, 18);
    marquee->SetText("abc");
    marquee->SetBackgroundColor(clBlack);
    marquee->Font().SetColor(clWhite);
    marquee->Loaded();
    const int textWidth = marquee->TextStrip().Width() - 100;
    Tick(*marquee, 3);
    const int32_t offset = marquee->ScrollOffset();

    marquee->SetLoading(true);
    marquee->SetWidth(140);
    ASSERT_EQ(marquee->TextStrip().Width(), textWidth + 100) << "no resize while loading";
    c.same(*marquee);
    EXPECT_EQ(marquee->TextStrip().Width(), textWidth + 100);
    EXPECT_EQ(marquee->FadeLayer().Width(), 100);
    EXPECT_EQ(marquee->ScrollOffset(), offset);
    c.different(*marquee);
    EXPECT_EQ(marquee->FadeLayer().Width(), 140);
    EXPECT_EQ(marquee->ComposeBuffer().Width(), 140);
    EXPECT_GT(marquee->TextStrip().Width(), 280);
    delete marquee;
  }
}

TEST_F(MarqueeTest, ScrollingTextResizeAndFontRebuildButKeepThePosition) {
  TScrollingText* marquee = AddCredits(100, 18, "Onirka");
  Tick(*marquee, 5);
  const int32_t offset = marquee->ScrollOffset();
  const int smallText = marquee->TextStrip().Width() - 200;

  marquee->SetBounds(10, 10, 150, 20);
  EXPECT_EQ(marquee->TextStrip().Width(), smallText + 300);
  EXPECT_EQ(marquee->TextStrip().Height(), 20);
  EXPECT_EQ(marquee->FadeLayer().Width(), 150);
  EXPECT_EQ(marquee->FadeLayer().Height(), 20);
  EXPECT_EQ(marquee->ComposeBuffer().Width(), 150);
  EXPECT_EQ(marquee->ComposeBuffer().Height(), 20);
  EXPECT_EQ(marquee->ScrollOffset(), offset);

  marquee->Font().SetHeight(-30);
  EXPECT_GT(marquee->TextStrip().Width() - 300, smallText);
  EXPECT_EQ(marquee->ScrollOffset(), offset);
}

TEST_F(MarqueeTest, ScrollingTextLoadedStartsAPassForEachDirection) {
  for (TTextDirection direction : {tdLeftToRight, tdRightToLeft}) {
    TScrollingText* marquee = Add(100, 18);
    marquee->SetLoading(true);
    marquee->SetText(TextOfWidth(*marquee, 60));
    marquee->SetWidth(120);  // no rebuild while loading
    marquee->SetTextDirection(direction);
    marquee->Loaded();
    EXPECT_EQ(marquee->TextStrip().Width(), 60 + 240);
    EXPECT_EQ(marquee->ScrollOffset(), direction == tdRightToLeft ? 0 : 120 - 300);
    delete marquee;
  }
}

// --- Scroll position and wrap rules --------------------------------------------------------

// W = 100 and a text 60 pixels wide: one pass has 160 positions.
TEST_F(MarqueeTest, ScrollingTextWorkedExamples) {
  struct Case {
    TTextDirection direction;
    int32_t jump;
    int32_t start;
    std::vector<int32_t> ticks;
  };
  const std::vector<Case> cases = {
      {tdRightToLeft, 1, 0, Concat(Range(-1, -159, -1), {0, -1})},
      {tdLeftToRight, 1, -160, Concat(Range(-159, -1, 1), {-160, -159})},
      {tdRightToLeft, 7, 0, Concat(Range(-7, -154, -7), {0, -7})},
      {tdRightToLeft, 0, 0, std::vector<int32_t>(5, 0)},
      {tdLeftToRight, 0, -160, std::vector<int32_t>(5, -160)},
      {tdRightToLeft, 159, 0, {-159, 0, -159, 0}},
      {tdLeftToRight, 159, -160, {-1, -160, -1}},
      // A jump of a whole pass or more wraps on every tick, however large.
      {tdRightToLeft, 160, 0, {0, 0, 0}},
      {tdLeftToRight, 160, -160, {-160, -160, -160}},
      {tdRightToLeft, INT32_MAX, 0, {0, 0, 0}},
      {tdLeftToRight, INT32_MAX, -160, {-160, -160, -160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "direction " << c.direction << ", jump " << c.jump);
    TScrollingText* marquee = Add(100, 18);
    const std::string text = TextOfWidth(*marquee, 60);
    ASSERT_FALSE(text.empty());
    marquee->SetText(text);
    marquee->SetTextDirection(c.direction);
    marquee->SetPixelJump(c.jump);
    marquee->Loaded();
    ASSERT_EQ(marquee->TextStrip().Width(), 260);
    EXPECT_EQ(marquee->ScrollOffset(), c.start);
    EXPECT_EQ(Offsets(*marquee, static_cast<int>(c.ticks.size())), c.ticks);
    delete marquee;
  }
}

// A negative jump runs the text backwards, with the wrap of the other direction, so that the
// strip never stops covering the control.
TEST_F(MarqueeTest, ScrollingTextNegativeJumpRunsBackwardsWithinOnePass) {
  struct Case {
    TTextDirection direction;
    int32_t jump;
    std::vector<int32_t> ticks;
  };
  const std::vector<Case> cases = {
      {tdRightToLeft, -1, Concat(Concat({-160}, Range(-159, -1, 1)), {-160})},
      {tdLeftToRight, -1, Concat(Concat({0}, Range(-1, -159, -1)), {0})},
      {tdRightToLeft, -7, {-160, -153, -146}},
      {tdLeftToRight, INT32_MIN, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "direction " << c.direction << ", jump " << c.jump);
    TScrollingText* marquee = Add(100, 18);
    marquee->SetText(TextOfWidth(*marquee, 60));
    marquee->SetTextDirection(c.direction);
    marquee->SetPixelJump(c.jump);
    marquee->Loaded();
    EXPECT_EQ(Offsets(*marquee, static_cast<int>(c.ticks.size())), c.ticks);
    for (int32_t offset : Offsets(*marquee, 1000)) {
      ASSERT_LE(offset, 0);
      ASSERT_GE(offset, -160);
    }
    delete marquee;
  }
}

TEST_F(MarqueeTest, ScrollingTextDisabledKeepsItsPlaceButRepaintsEveryTick) {
  TScrollingText* marquee = AddCredits(120, 18, Utf8ToCp1250("Zespół Onirki"));
  marquee->SetTextDirection(tdRightToLeft);
  Show();
  Tick(*marquee, 40);
  marquee->SetEnabled(false);
  const int32_t offset = marquee->ScrollOffset();
  for (int i = 0; i < 3; ++i) {
    // Something scribbles over the control; only the tick can repair it.
    TCanvas scribble(form->BackBuffer());
    scribble.Brush().Color = kMagenta;
    scribble.FillRect(marquee->BoundsRect());
    app.Backend().MainWindow()->presented.clear();
    Tick(*marquee);
    EXPECT_EQ(marquee->ScrollOffset(), offset);
    EXPECT_EQ(app.Backend().MainWindow()->presented, std::vector<TRect>{marquee->BoundsRect()});
    for (int x = 0; x < 120; ++x) ASSERT_NE(Shown(*marquee, x, 9), kMagenta) << "column " << x;
  }
}

TEST_F(MarqueeTest, ScrollingTextDirectionChangeRestartsAndEqualAssignmentDoesNot) {
  TScrollingText* marquee = Add(100, 18);
  marquee->SetText(TextOfWidth(*marquee, 60));
  marquee->SetTextDirection(tdRightToLeft);
  marquee->Loaded();
  Tick(*marquee, 30);
  ASSERT_EQ(marquee->ScrollOffset(), -30);

  marquee->SetTextDirection(tdRightToLeft);
  EXPECT_EQ(marquee->ScrollOffset(), -30);
  marquee->SetTextDirection(tdLeftToRight);
  EXPECT_EQ(marquee->ScrollOffset(), -160);
  Tick(*marquee, 2);
  EXPECT_EQ(marquee->ScrollOffset(), -158);
  marquee->SetTextDirection(tdLeftToRight);
  EXPECT_EQ(marquee->ScrollOffset(), -158);
  marquee->SetTextDirection(tdRightToLeft);
  EXPECT_EQ(marquee->ScrollOffset(), 0);

  // The start is measured on the strip as it was before the change's own rebuild: here it still
  // has the width from before a resize made while the design was applied.
  marquee->SetLoading(true);
  marquee->SetWidth(150);
  marquee->SetTextDirection(tdLeftToRight);
  EXPECT_EQ(marquee->ScrollOffset(), 150 - 260);
  EXPECT_EQ(marquee->TextStrip().Width(), 60 + 300);
}

// A new text leaves the position alone; the next tick tests it against the new pass.
TEST_F(MarqueeTest, ScrollingTextShorterTextWrapsOnTheNextTick) {
  TScrollingText* marquee = Add(100, 18);
  marquee->SetText(TextOfWidth(*marquee, 60));
  marquee->SetTextDirection(tdRightToLeft);
  marquee->Loaded();
  Tick(*marquee, 150);
  marquee->SetText("");
  EXPECT_EQ(marquee->ScrollOffset(), -150);
  Tick(*marquee);
  EXPECT_EQ(marquee->ScrollOffset(), 0);

  marquee->SetTextDirection(tdLeftToRight);
  marquee->SetText(TextOfWidth(*marquee, 60));
  EXPECT_EQ(marquee->ScrollOffset(), -100);
  Tick(*marquee);
  EXPECT_EQ(marquee->ScrollOffset(), -99);
}

TEST_F(MarqueeTest, ScrollingTextTicksEverySpeedMilliseconds) {
  TScrollingText* marquee = Add(100, 18);
  marquee->SetTextDirection(tdRightToLeft);
  marquee->Loaded();
  app.Backend().RunFor(500);
  EXPECT_EQ(marquee->ScrollOffset(), -10);

  // An equal Speed leaves the timer's count alone; a new one restarts it.
  app.Backend().RunFor(30);
  marquee->SetSpeed(50);
  app.Backend().RunFor(20);
  EXPECT_EQ(marquee->ScrollOffset(), -11);
  app.Backend().RunFor(10);
  marquee->SetSpeed(100);
  EXPECT_EQ(marquee->ScrollTimer().Interval(), 100u);
  app.Backend().RunFor(90);
  EXPECT_EQ(marquee->ScrollOffset(), -11);
  app.Backend().RunFor(10);
  EXPECT_EQ(marquee->ScrollOffset(), -12);

  // 0 stops the timer, and so does a negative period rather than wrapping to seven weeks.
  for (int32_t speed : {0, -1, INT32_MIN}) {
    marquee->SetSpeed(speed);
    EXPECT_EQ(marquee->Speed(), speed);
    EXPECT_FALSE(marquee->ScrollTimer().Running());
    const int32_t offset = marquee->ScrollOffset();
    app.Backend().RunFor(1000);
    EXPECT_EQ(marquee->ScrollOffset(), offset);
  }
}

TEST_F(MarqueeTest, ScrollingTextTimerShortageReachesTheCreator) {
  app.Backend().SetTimerLimit(1);
  auto* first = new TScrollingText(form);
  try {
    TScrollingText second(form);
    FAIL() << "a second timer was granted";
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  delete first;
  TScrollingText third(nullptr);
  EXPECT_TRUE(third.ScrollTimer().Running()) << "the first marquee gave its timer back";
}

// --- What a tick does to the window ---------------------------------------------------------

// A tick changes the position and copies pixels: the bitmaps stay where they are, and only the
// control's rectangle reaches the screen.
TEST_F(MarqueeTest, ScrollingTextTickPresentsOnlyItsRectangle) {
  TScrollingText* marquee = AddCredits(120, 18, Utf8ToCp1250("Zespół Onirki"));
  Show();
  const TPixel* strip = marquee->TextStrip().Pixels();
  const TPixel* fade = marquee->FadeLayer().Pixels();
  const TPixel* compose = marquee->ComposeBuffer().Pixels();
  const std::vector<TPixel> stripBefore(strip, strip + marquee->TextStrip().Width() * 18);
  TCanvas scribble(form->BackBuffer());
  scribble.Brush().Color = kMagenta;
  scribble.FillRect({0, 0, 5, 5});
  auto& window = *app.Backend().MainWindow();
  window.presented.clear();

  Tick(*marquee, 25);
  EXPECT_EQ(window.presented, std::vector<TRect>(25, marquee->BoundsRect()));
  EXPECT_NE(PixelToColor(window.screen.Pixel(0, 0)), kMagenta) << "the rest was not presented";
  EXPECT_EQ(marquee->TextStrip().Pixels(), strip);
  EXPECT_EQ(marquee->FadeLayer().Pixels(), fade);
  EXPECT_EQ(marquee->ComposeBuffer().Pixels(), compose);
  EXPECT_EQ(std::vector<TPixel>(strip, strip + marquee->TextStrip().Width() * 18), stripBefore);
}

// A control that counts its paintings and fills what it is asked to paint.
class TCountingControl : public TGraphicControl {
 public:
  explicit TCountingControl(TComponent* owner) : TGraphicControl(owner) {}
  void Paint(TCanvas& canvas) override {
    ++paints;
    canvas.Brush().Color = kMagenta;
    canvas.FillRect({0, 0, Width(), Height()});
  }
  int paints = 0;
};

// The credits cover what lies beneath them whole, so a tick paints none of it; what is stacked
// above them still paints, and the credits show as a full repaint shows them.
TEST_F(MarqueeTest, ScrollingTextTickPaintsNothingBeneathAndAllAbove) {
  auto* beneath = new TCountingControl(form);
  beneath->SetParent(form);
  beneath->SetBounds(0, 0, 200, 40);
  TScrollingText* marquee = AddCredits(120, 18, Utf8ToCp1250("Zespół Onirki"));
  auto* above = new TCountingControl(form);
  above->SetParent(form);
  above->SetBounds(100, 20, 50, 20);
  Show();
  Application.MakeFacesReady();
  form->Update();
  ASSERT_TRUE(marquee->Opaque());
  const int beneathBefore = beneath->paints;
  const int aboveBefore = above->paints;
  Tick(*marquee, 5);
  EXPECT_EQ(beneath->paints, beneathBefore);
  EXPECT_EQ(above->paints, aboveBefore + 5);
  std::vector<TColor> ticked;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) ticked.push_back(PixelToColor(Screen().Pixel(x, y)));
  }
  form->Invalidate();
  form->Update();
  EXPECT_GT(beneath->paints, beneathBefore);
  std::vector<TColor> whole;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) whole.push_back(PixelToColor(Screen().Pixel(x, y)));
  }
  EXPECT_EQ(ticked, whole);
}

// Nothing to paint on: the position still moves, nothing is drawn and nothing presented.
TEST_F(MarqueeTest, ScrollingTextTickWithNothingShowing) {
  struct Case {
    const char* name;
    std::function<void(TScrollingText&, TPanel&)> hide;
  };
  const std::vector<Case> cases = {
      {"no parent", [](TScrollingText& s, TPanel&) { s.SetParent(nullptr); }},
      {"hidden", [](TScrollingText& s, TPanel&) { s.SetVisible(false); }},
      {"parent hidden", [](TScrollingText&, TPanel& p) { p.SetVisible(false); }},
      {"zero width", [](TScrollingText& s, TPanel&) { s.SetWidth(0); }},
      {"zero height", [](TScrollingText& s, TPanel&) { s.SetHeight(0); }},
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 300, 40);
    TScrollingText* marquee = Add(120, 18, panel);
    marquee->SetTextDirection(tdRightToLeft);
    marquee->Loaded();
    c.hide(*marquee, *panel);
    form->Update();
    auto& window = *app.Backend().MainWindow();
    window.presented.clear();
    TCanvas backBuffer(form->BackBuffer());
    backBuffer.Brush().Color = kMagenta;
    backBuffer.FillRect(form->ClientRect());
    Tick(*marquee, 3);
    EXPECT_EQ(marquee->ScrollOffset(), -3);
    EXPECT_TRUE(window.presented.empty());
    for (int x = 0; x < 400; ++x) ASSERT_EQ(backBuffer.GetPixel(x, 19), kMagenta);
    delete marquee;
    delete panel;
  }
}

// --- The colour ramp ------------------------------------------------------------------------

TEST(ScrollingTextGradient, GreyRampsOfTheMainWindowAndItsMirror) {
  const std::vector<int> up = {0, 18, 36, 55, 73, 91, 109, 128, 146, 164, 182, 200, 219, 237, 255};
  const std::vector<int> down = {255, 237, 219, 200, 182, 164, 146, 127,
                                 109, 91,  73,  55,  36,  18,  0};
  for (int i = 1; i <= 15; ++i) {
    const auto u = static_cast<uint8_t>(up[static_cast<size_t>(i - 1)]);
    const auto d = static_cast<uint8_t>(down[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(TScrollingText::GradientColor(clBlack, clWhite, 15, i), RGBColor(u, u, u)) << i;
    EXPECT_EQ(TScrollingText::GradientColor(clWhite, clBlack, 15, i), RGBColor(d, d, d)) << i;
  }
}

TEST(ScrollingTextGradient, ChannelsRampOnTheirOwnFromResolvedColours) {
  struct Case {
    TColor start, end;
    int32_t count, index;
    TColor expected;
  };
  const std::vector<Case> cases = {
      {RGBColor(10, 200, 0), RGBColor(250, 0, 100), 5, 2, RGBColor(70, 150, 25)},
      {RGBColor(10, 200, 0), RGBColor(250, 0, 100), 5, 3, RGBColor(130, 100, 50)},
      {RGBColor(10, 200, 0), RGBColor(250, 0, 100), 5, 5, RGBColor(250, 0, 100)},
      // Halves round away from zero in both directions.
      {RGBColor(0, 255, 0), RGBColor(255, 0, 0), 3, 2, RGBColor(128, 127, 0)},
      // System colours are resolved before the arithmetic; the top byte never leaks out.
      {clBtnFace, clWindowText, 2, 1, ColorToRGB(clBtnFace)},
      {clBtnFace, clWindowText, 2, 2, ColorToRGB(clWindowText)},
      {TColor{0x7F000000 | ColorValue(clWhite)}, clBlack, 2, 1, clWhite},
      // A one-step ramp is its start colour.
      {clBlack, clWhite, 1, 1, clBlack},
      {clBtnFace, clWhite, 1, 1, ColorToRGB(clBtnFace)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TScrollingText::GradientColor(c.start, c.end, c.count, c.index), c.expected)
        << std::hex << c.start << " -> " << c.end << std::dec << ", step " << c.index << " of "
        << c.count;
  }
}

TEST(ScrollingTextGradient, StepOutsideTheRampIsARangeError) {
  struct Case {
    int32_t count, index;
    const char* message;
  };
  const std::vector<Case> cases = {
      {15, 0, "ColorIndex can't be less than 1 or greater than 15"},
      {15, 16, "ColorIndex can't be less than 1 or greater than 15"},
      {15, INT32_MIN, "ColorIndex can't be less than 1 or greater than 15"},
      {1, 2, "ColorIndex can't be less than 1 or greater than 1"},
      {0, 1, "ColorIndex can't be less than 1 or greater than 0"},
      {-3, -3, "ColorIndex can't be less than 1 or greater than -3"},
  };
  for (const Case& c : cases) {
    try {
      TScrollingText::GradientColor(clBlack, clWhite, c.count, c.index);
      ADD_FAILURE() << "no error for step " << c.index << " of " << c.count;
    } catch (const ERangeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// --- The fade layer -------------------------------------------------------------------------

// Which step of the ramp each column holds, for a fade of `fade` on a layer `width` wide (0 for
// the plain font colour).
TEST_F(MarqueeTest, ScrollingTextFadeColumns) {
  struct Case {
    int width, fade;
    std::vector<int> steps;
  };
  const std::vector<Case> cases = {
      {20, 3, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 1}},
      // The two ramps overlap; for each step the left line is drawn first and later lines win.
      {10, 8, {1, 2, 8, 7, 6, 6, 7, 8, 2, 1}},
      {10, 30, {10, 9, 8, 7, 6, 6, 7, 8, 9, 10}},
      {10, INT32_MAX, {10, 9, 8, 7, 6, 6, 7, 8, 9, 10}},
      // A fade of one column is the background's, at both edges.
      {6, 1, {1, 0, 0, 0, 0, 1}},
      {6, 0, {0, 0, 0, 0, 0, 0}},
      {6, -1, {0, 0, 0, 0, 0, 0}},
      {6, INT32_MIN, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "width " << c.width << ", fade " << c.fade);
    TScrollingText* marquee = Add(c.width, 4);
    marquee->SetBackgroundColor(clBlack);
    marquee->Font().SetColor(clWhite);
    marquee->SetEdgeFadeWidth(c.fade);
    for (int x = 0; x < c.width; ++x) {
      const int step = c.steps[static_cast<size_t>(x)];
      const TColor expected =
          step == 0 ? clWhite : TScrollingText::GradientColor(clBlack, clWhite, c.fade, step);
      for (int y = 0; y < 4; ++y) {
        ASSERT_EQ(PixelToColor(marquee->FadeLayer().Pixel(x, y)), expected) << "column " << x;
      }
    }
    delete marquee;
  }
}

// --- Painted frames -------------------------------------------------------------------------

// Over a whole pass the letters show in every column: white in the middle, the ramp's grey in the
// fade columns, and never a pixel of anything else.
TEST_F(MarqueeTest, ScrollingTextFramesFadeLettersAtBothEdges) {
  const int width = 120;
  TScrollingText* marquee =
      AddCredits(width, 18, Utf8ToCp1250("Wróżby ze snów: ŁÓDŹ, ŻABA, ŚWIECA"));
  Show();
  std::vector<bool> letterSeen(width, false);
  OverOnePass(*marquee, [&](int x, int, TColor c) {
    const int fromEdge = std::min(x, width - 1 - x);
    const TColor letter =
        fromEdge < 15 ? TScrollingText::GradientColor(clBlack, clWhite, 15, fromEdge + 1) : clWhite;
    ASSERT_TRUE(c == clBlack || c == letter)
        << "column " << x << " shows " << std::hex << c << " instead of " << letter;
    if (c != clBlack) letterSeen[static_cast<size_t>(x)] = true;
  });
  // Column 0 and the last one are black in both cases; every other column shows letters.
  for (int x = 1; x < width - 1; ++x) EXPECT_TRUE(letterSeen[static_cast<size_t>(x)]) << x;
}

// The text is drawn in a key colour that the frame leaves out: whatever font and background, not
// one pixel of the key, nor a blend of it with anything, reaches the screen.
TEST_F(MarqueeTest, ScrollingTextKeyColourNeverShows) {
  struct Case {
    const char* name;
    TColor background, font, key;
    // Every pixel of the frame must pass this: the background, the font colour or a blend of the
    // two, and the letters must show somewhere in the middle.
    std::function<bool(TColor)> allowed;
  };
  const std::vector<Case> cases = {
      {"white on black", clBlack, clWhite, clGreen, IsGrey},
      {"green on black", clBlack, clGreen, clRed,
       [](TColor c) { return GetRValue(c) == 0 && GetBValue(c) == 0; }},
      {"white on green", clGreen, clWhite, clRed,
       [](TColor c) { return GetRValue(c) == GetBValue(c) && GetGValue(c) >= 128; }},
      {"green on red", clRed, clGreen, TColor{0xFF0000},
       [](TColor c) { return GetBValue(c) == 0; }},
      {"white on a colour that resolves to green", TColor{0x01008000}, clWhite, clRed,
       [](TColor c) { return GetRValue(c) == GetBValue(c) && GetGValue(c) >= 128; }},
      {"system colours", clBtnFace, clWindowText, clGreen,
       [](TColor c) { return IsGrey(c) && GetRValue(c) <= GetRValue(ColorToRGB(clBtnFace)); }},
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScrollingText* marquee = Add(90, 18);
    marquee->SetText("MAW wiosna");
    marquee->SetBackgroundColor(c.background);
    marquee->Font().SetColor(c.font);
    marquee->SetTextDirection(tdRightToLeft);
    marquee->Loaded();
    EXPECT_EQ(marquee->KeyColor(), c.key);
    EXPECT_EQ(marquee->TextStrip().TransparentColor(), c.key);
    // Before the first tick the text is just beyond the right edge: only the background shows.
    marquee->Paint(marquee->Canvas());
    form->PresentRect(marquee->VisibleFormRect());
    for (int x = 0; x < 90; ++x) ASSERT_EQ(Shown(*marquee, x, 9), ColorToRGB(c.background));
    bool fontSeen = false;
    OverOnePass(*marquee, [&](int x, int y, TColor shown) {
      ASSERT_NE(shown, ColorToRGB(c.key)) << x << "," << y;
      ASSERT_TRUE(c.allowed(shown)) << x << "," << y << ": " << std::hex << shown;
      fontSeen = fontSeen || shown == ColorToRGB(c.font);
    });
    EXPECT_TRUE(fontSeen);
    delete marquee;
  }
}

TEST_F(MarqueeTest, ScrollingTextEmptyTextShowsOnlyTheBackground) {
  Show();
  for (TTextDirection direction : {tdLeftToRight, tdRightToLeft}) {
    TScrollingText* marquee = AddCredits(80, 18, "");
    marquee->SetTextDirection(direction);
    EXPECT_EQ(marquee->TextStrip().Width(), 160);
    EXPECT_EQ(Pass(*marquee), 80);
    OverOnePass(*marquee, [](int x, int y, TColor c) { ASSERT_EQ(c, clBlack) << x << "," << y; });
    delete marquee;
  }
}

// A text higher than the control: tlTop keeps its top rows, tlBottom its bottom rows, tlCenter its
// middle rows.
TEST_F(MarqueeTest, ScrollingTextTallTextIsCutAsTheLayoutSays) {
  const std::string text = "ŚgŁ|";
  const int height = 12;
  TBitmap reference;
  TCanvas ref(reference);
  ref.Font().SetHeight(-40);
  ref.Font().SetQuality(fqNonAntialiased);
  ref.Font().SetColor(clWhite);
  ref.Brush().Color = clBlack;
  const std::string bytes = Utf8ToCp1250(text);
  const int th = ref.TextHeight(bytes);
  ASSERT_GT(th, 2 * height);
  // As wide as the control, the text at x = 10, so that a glyph reaching out of its cell is kept.
  reference.SetSize(300, th, clBlack);
  ref.TextOut(10, 0, bytes);

  struct Case {
    TTextLayout layout;
    int firstRow;  // the row of the text that shows in the control's top row
  };
  Show();
  for (const Case& c :
       std::vector<Case>{{tlTop, 0}, {tlCenter, th / 2 - height / 2}, {tlBottom, th - height}}) {
    SCOPED_TRACE(::testing::Message() << "layout " << c.layout);
    TScrollingText* marquee = Add(300, height);
    marquee->SetText(bytes);
    marquee->SetBackgroundColor(clBlack);
    marquee->Font().SetHeight(-40);
    marquee->Font().SetColor(clWhite);
    marquee->SetEdgeFadeWidth(0);
    marquee->SetTextDirection(tdRightToLeft);
    marquee->SetLayout(c.layout);
    marquee->Loaded();
    marquee->SetPixelJump(300 - 10);
    Tick(*marquee);  // the text's left edge now at x = 10
    int lit = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 300; ++x) {
        const TColor expected = PixelToColor(reference.Pixel(x, y + c.firstRow));
        ASSERT_EQ(Shown(*marquee, x, y), expected) << x << "," << y;
        lit += expected == clWhite ? 1 : 0;
      }
    }
    EXPECT_GT(lit, 0) << "the cut shows part of the text";
    delete marquee;
  }
}

// --- The main window's credits line ---------------------------------------------------------

TEST(ScrollingTextInMainWindow, DesignValues) {
  THeadlessApp app;
  Application.CreateForm(Form1);
  TScrollingText* credits = Form1->ScrollingText1;
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(credits->Parent(), Form1->Panel6);
  EXPECT_EQ(credits->BoundsRect(), Bounds(79, -1, 268, 18));
  EXPECT_EQ(credits->BackgroundColor(), clBlack);
  EXPECT_EQ(credits->TextDirection(), tdRightToLeft);
  EXPECT_EQ(credits->Speed(), 50);
  EXPECT_EQ(credits->EdgeFadeWidth(), 15);
  EXPECT_EQ(credits->Layout(), tlCenter);
  EXPECT_EQ(credits->PixelJump(), 1);
  EXPECT_TRUE(credits->Enabled());
  EXPECT_TRUE(credits->Visible());
  EXPECT_FALSE(credits->ParentFont());
  EXPECT_EQ(credits->Font().Name(), "Verdana");
  EXPECT_EQ(credits->Font().Height(), -11);
  EXPECT_EQ(credits->Font().Color(), clWhite);
  EXPECT_EQ(credits->Font().Charset(), EASTEUROPE_CHARSET);
  EXPECT_EQ(credits->Font().Style(), 0u);
  EXPECT_NE(credits->Text().find(Utf8ToCp1250("Zespół Onirki")), std::string::npos);
  EXPECT_EQ(credits->Text().find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(credits->ScrollOffset(), 0);
  EXPECT_EQ(credits->KeyColor(), clGreen);
}

// On the screen: white on black moving right to left by one pixel every 50 ms, only greys.
TEST(ScrollingTextInMainWindow, ScrollsInGreysOnly) {
  THeadlessApp app;
  Application.CreateForm(Form1);
  Form1->Show();
  app.Backend().RunFor(3000);  // the reveal
  TScrollingText* credits = Form1->ScrollingText1;
  ASSERT_TRUE(credits->Showing());
  const int32_t start = credits->ScrollOffset();
  app.Backend().RunFor(500);
  EXPECT_EQ(credits->ScrollOffset(), start - 10);

  const TRect area = credits->VisibleFormRect();
  ASSERT_EQ(area.Width(), 268);
  ASSERT_EQ(area.Height(), 17);
  const TBitmap& screen = app.Backend().MainWindow()->screen;
  bool whiteSeen = false;
  const int pass = credits->TextStrip().Width() - credits->Width();
  for (int t = 0; t < pass; ++t) {
    app.Backend().RunFor(50);
    for (int y = area.Top; y < area.Bottom; ++y) {
      for (int x = area.Left; x < area.Right; ++x) {
        const TColor c = PixelToColor(screen.Pixel(x, y));
        ASSERT_TRUE(IsGrey(c)) << x << "," << y << ": " << std::hex << c;
        whiteSeen = whiteSeen || c == clWhite;
      }
    }
  }
  EXPECT_TRUE(whiteSeen);
}

}  // namespace
