// The main window on screens of other pixel densities: everything scales together, the list's
// rows with its font, the scroll bars, the frames evenly on every side, and the picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "platform/graphics/font_engine.h"
#include "platform/graphics/jpeg_image.h"
#include "platform/graphics/smooth_scale.h"
#include "platform/ui/application.h"
#include "tests/main_form_test.h"
#include "tests/test_support.h"

namespace {

struct Density {
  int ppi;
  int frame;  // the white frames' width on every side
  int bar;    // the scroll bar's width
};

const Density kDensities[] = {
    {96, 1, 17},
    {120, 1, 21},
    {144, 2, 26},
    {192, 2, 34},
};

// A fresh start at a pixel density, revealed, with a row selected in the list. With `deferFaces`
// the form is made as the program makes it, without measuring text before its first frame.
struct ScaledStart {
  explicit ScaledStart(int ppi, bool deferFaces = false) {
    app.Backend().SetPixelsPerInch(ppi);
    ResetProgramState();
    Application.Initialize();
    TFontFace::SetDeferred(deferFaces);
    Application.CreateForm(Form1);
    Form1->Show();
    Application.MakeFacesReady();
    app.Backend().RunFor(3000);
    Form1->szuklist->SetItemIndex(Form1->szuklist->TopIndex() + 1);
    app.Backend().RunFor(0);
  }
  ~ScaledStart() { Application.Finalize(); }
  const TBitmap& Screen() { return app.Backend().MainWindow()->screen; }
  TPixel At(TControl* control, int x, int y) {
    const TPoint origin = control->FormOrigin();
    return Screen().Pixel(origin.X + x, origin.Y + y) & 0xFFFFFF;
  }

  THeadlessApp app;
};

bool Near(TPixel a, TPixel b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

}  // namespace

TEST(Scaling, RowsBarsAndFramesScaleTogether) {
  for (const Density& d : kDensities) {
    SCOPED_TRACE(testing::Message() << d.ppi << " pixels per inch");
    ScaledStart start(d.ppi);
    TForm1& form = *Form1;
    TListBox& list = *form.szuklist;

    // Rows are one line of the list's font, the same line the search field's height is made of.
    const int line = TFontFace::For(list.Font()).CellHeight();
    EXPECT_EQ(list.ItemHeight(), line);
    EXPECT_EQ(form.szuk->Height(), line + 6);
    if (d.ppi == 96) {
      EXPECT_EQ(line, 13);
    }
    // The selected row, as painted: highlight from its top to its bottom, and not beyond.
    const int selectedTop = list.ItemHeight();
    const TPixel highlight = ColorToPixel(clHighlight) & 0xFFFFFF;
    EXPECT_NE(start.At(&list, 1, selectedTop - 1), highlight);
    EXPECT_EQ(start.At(&list, 1, selectedTop), highlight);
    EXPECT_EQ(start.At(&list, 1, selectedTop + line - 1), highlight);
    EXPECT_NE(start.At(&list, 1, selectedTop + line), highlight);

    // The scroll bar: rows end where it begins, and it is painted there.
    const int y = list.Height() / 2;
    EXPECT_GE(list.ItemAtPos(list.Width() - d.bar - 1, y), 0);
    EXPECT_EQ(list.ItemAtPos(list.Width() - d.bar, y), -1);
    EXPECT_NE(start.At(&list, list.Width() - d.bar, y), 0u) << "no bar painted at its left edge";
    EXPECT_EQ(start.At(&list, list.Width() - d.bar - 1, selectedTop), highlight)
        << "the bar is wider than it should be";

    // The description's bar is as wide, even before there is anything to show in it.
    TJvDisplayMemo& memo = *form.wyn;
    const TPixel paper = ColorToPixel(memo.Color()) & 0xFFFFFF;
    EXPECT_EQ(start.At(&memo, memo.Width() - d.bar - 1, y), paper);
    EXPECT_NE(start.At(&memo, memo.Width() - d.bar, y), paper)
        << "the description's bar is narrower";

    // Every frame: the same width on all four sides.
    const std::pair<TControl*, TControl*> frames[] = {
        {form.p1, form.Panel2},   {form.p2, form.Panel12}, {form.p3, form.Panel10},
        {form.p4, form.szuklist}, {form.p5, form.wyn},     {form.p6, form.Panel6},
        {form.p7, form.Panel8}};
    for (const auto& [outer, inner] : frames) {
      SCOPED_TRACE(outer->Name());
      EXPECT_EQ(inner->Left(), d.frame);
      EXPECT_EQ(inner->Top(), d.frame);
      EXPECT_EQ(outer->Width() - inner->Left() - inner->Width(), d.frame);
      EXPECT_EQ(outer->Height() - inner->Top() - inner->Height(), d.frame);
      EXPECT_EQ(start.At(outer, d.frame - 1, outer->Height() / 2), 0xFFFFFFu);
      EXPECT_EQ(start.At(outer, outer->Width() - d.frame, outer->Height() / 2), 0xFFFFFFu);
      EXPECT_EQ(start.At(outer, outer->Width() / 2, outer->Height() - d.frame), 0xFFFFFFu);
      EXPECT_NE(start.At(outer, outer->Width() - d.frame - 1, outer->Height() - d.frame - 1),
                0xFFFFFFu);
    }
  }
}

// Every control's place and size, and what the controls of the revealed window show.
struct RevealedLook {
  std::vector<std::string> places;
  std::vector<std::vector<TPixel>> shown;

  explicit RevealedLook(ScaledStart& start) {
    auto walk = [this](auto&& self, const TWinControl& parent) -> void {
      for (TControl* c : parent.Controls()) {
        places.push_back(testing::PrintToString(std::vector<int>{c->Left(), c->Top(), c->Width(),
                                                                 c->Height(), c->Visible()}) +
                         " " + c->Name());
        if (auto* w = dynamic_cast<TWinControl*>(c)) self(self, *w);
      }
    };
    walk(walk, *Form1);
    // The picture is drawn at random, so only what the controls cover is compared.
    for (TControl* c : Form1->WorkingControls()) {
      const TRect r = c->VisibleFormRect();
      std::vector<TPixel>& pixels = shown.emplace_back();
      for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) pixels.push_back(start.Screen().Pixel(x, y));
      }
    }
  }
};

TEST(Scaling, TextMeasuredAfterTheFirstFrameLooksAsMeasuredAtOnce) {
  for (const Density& d : kDensities) {
    SCOPED_TRACE(testing::Message() << d.ppi << " pixels per inch");
    std::unique_ptr<ScaledStart> start = std::make_unique<ScaledStart>(d.ppi);
    const RevealedLook measuredAtOnce(*start);
    start.reset();
    start = std::make_unique<ScaledStart>(d.ppi, true);
    EXPECT_FALSE(TFontFace::Deferred());
    const RevealedLook measuredLater(*start);
    EXPECT_EQ(measuredLater.places, measuredAtOnce.places);
    ASSERT_EQ(measuredLater.shown.size(), measuredAtOnce.shown.size());
    for (size_t i = 0; i < measuredAtOnce.shown.size(); ++i) {
      EXPECT_TRUE(measuredLater.shown[i] == measuredAtOnce.shown[i])
          << Form1->WorkingControls()[i]->Name() << " looks different";
    }
  }
}

TEST(Scaling, ThePictureCoversTheScaledWindow) {
  for (const Density& d : kDensities) {
    SCOPED_TRACE(testing::Message() << d.ppi << " pixels per inch");
    ScaledStart start(d.ppi);
    auto* picture = dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic());
    ASSERT_NE(picture, nullptr);
    const TBitmap& source = picture->Bitmap();
    // Points no control covers, the far corner among them, where an unscaled picture left black.
    const TPoint points[] = {{Form1->Width() - 1, Form1->Height() - 1},
                             {Form1->Width() - 2, 2},
                             {2, Form1->Height() - 2},
                             {Form1->Width() / 2, Form1->Height() - 3}};
    for (const TPoint& p : points) {
      const TPixel expected = source.Pixel(p.X * 96 / d.ppi, p.Y * 96 / d.ppi) & 0xFFFFFF;
      const TPixel shown = start.Screen().Pixel(p.X, p.Y) & 0xFFFFFF;
      if (d.ppi == 96) {
        EXPECT_EQ(shown, expected) << p.X << "," << p.Y << ": at 96 the picture is untouched";
      } else {
        EXPECT_TRUE(Near(shown, expected, 40))
            << p.X << "," << p.Y << ": " << std::hex << shown << " for " << expected;
      }
    }
  }
}

TEST(Scaling, SmoothScalingBlendsNeighboursAndFillsToTheEdge) {
  TBitmap source(2, 2);
  source.Pixels()[0] = 0x000000;
  source.Pixels()[1] = 0xFFFFFF;
  source.Pixels()[2] = 0x0000FF;
  source.Pixels()[3] = 0x0000FF;
  struct Case {
    int m, d, width, height;
    TPoint at;
    TPixel expected;
  };
  const Case cases[] = {
      {2, 1, 4, 4, {0, 0}, 0x000000},  // corners keep their colour
      {2, 1, 4, 4, {3, 0}, 0xFFFFFF},
      {2, 1, 4, 4, {3, 3}, 0x0000FF},
      {2, 1, 4, 4, {1, 0}, 0x404040},  // a quarter of the way from black to white
      {2, 1, 4, 4, {2, 0}, 0xBFBFBF},
      {2, 1, 6, 6, {5, 5}, 0x0000FF},  // past the source the edge goes on, never black
      {1, 1, 2, 2, {1, 0}, 0xFFFFFF},  // unscaled: the same pixels
      {1, 2, 1, 1, {0, 0}, 0x4040C0},  // halved: all four blended
  };
  for (const Case& c : cases) {
    const std::unique_ptr<TBitmap> scaled = ScaleSmooth(source, c.m, c.d, c.width, c.height);
    ASSERT_EQ(scaled->Width(), c.width);
    ASSERT_EQ(scaled->Height(), c.height);
    EXPECT_TRUE(Near(scaled->Pixel(c.at.X, c.at.Y), c.expected, 1))
        << c.m << "/" << c.d << " at " << c.at.X << "," << c.at.Y << ": " << std::hex
        << scaled->Pixel(c.at.X, c.at.Y);
  }
}
