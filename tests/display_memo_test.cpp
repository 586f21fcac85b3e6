// The read-only description pane: its wrapping rule on its own, then the control as the main
// window uses it (black, white bold Verdana, word wrap, vertical bar) on a small form, driven
// through the form with injected input on the headless backend.

#include "platform/controls/display_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/cp1250.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/list_box.h"
#include "platform/ui/word_wrap.h"
#include "tests/test_support.h"

namespace {

using Lines = std::vector<std::string>;

// A font where 'W' is three units wide and every other character one.
int Advance(unsigned char ch) {
  return ch == 'W' ? 3 : 1;
}

// Calls the wrapping function directly with the made-up font, so that each width can be added up
// by hand. The lines returned keep their blanks but lose the CR and LF that ended them.
TEST(MemoWrap, BreaksAtBlanksLineBreaksAndInsideLongWords) {
  struct Case {
    const char* text;
    int width;
    Lines lines;
  };
  // With "aaa bbb" at 6 the first word and its blank take 4 and the third b would make 7, so the
  // break goes back to just after the blank. With "WW a" at 6 the two wide letters fill the line,
  // the blank hangs over and the a moves down.
  const Case cases[] = {
      {"aaa bbb", 7, {"aaa bbb"}},
      {"aaa bbb", 6, {"aaa ", "bbb"}},
      {"aaa bbb", 3, {"aaa ", "bbb"}},
      // Blanks at the end of a line hang past the edge instead of wrapping.
      {"aaa   ", 3, {"aaa   "}},
      {"aaa    bbb ccc", 7, {"aaa    ", "bbb ccc"}},
      {"aa\tbb", 3, {"aa\t", "bb"}},
      // A word longer than the line breaks where it stops fitting.
      {"abcdefgh", 3, {"abc", "def", "gh"}},
      {"ab abcdefgh", 4, {"ab ", "abcd", "efgh"}},
      {"ab cdefgh ij", 4, {"ab ", "cdef", "gh ", "ij"}},
      // Widths are measured, not counted.
      {"WW a", 6, {"WW ", "a"}},
      {"a WW", 6, {"a ", "WW"}},
      {"WWW", 7, {"WW", "W"}},
      // Narrower than one character: one character a line, never an endless loop.
      {"W", 1, {"W"}},
      {"abc", 0, {"a", "b", "c"}},
      // CR LF, a lone CR and a lone LF each end a line.
      {"", 5, {""}},
      {"a\r\nb", 5, {"a", "b"}},
      {"a\rb\nc", 5, {"a", "b", "c"}},
      {"a\n\rb", 5, {"a", "", "b"}},
      {"a\r\n\r\nb", 5, {"a", "", "b"}},
      {"a\r\n", 5, {"a", ""}},
      {"aaa bbb\r\nccc ddd", 4, {"aaa ", "bbb", "ccc ", "ddd"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapText(c.text, c.width, Advance, true), c.lines)
        << "\"" << c.text << "\" at " << c.width;
  }
}

// With wrapping off the width sets no limit: even 0 leaves the lines whole.
TEST(MemoWrap, WithoutWordWrapOnlyLineBreaksCount) {
  EXPECT_EQ(WrapText("aaa bbb ccc", 3, Advance, false), Lines{"aaa bbb ccc"});
  // The extra parentheses keep the commas between the braces from splitting the macro's arguments.
  EXPECT_EQ(WrapText("a\rb\r\nc", 0, Advance, false), (Lines{"a", "b", "c"}));
}

// Form coordinates of the pane: it covers x 10 to 222 and y 10 to 157, and the pixel positions in
// the tests are derived from these values.
constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kWidth = 213;
constexpr int kHeight = 148;
// Width of the vertical bar and height of its arrow buttons. In the default pane the bar covers x
// 206 to 222.
constexpr int kBar = 17;

// The heading and its CR LF take 13 bytes, which a test below counts on when it cuts the text
// there. The rest is a single paragraph of 1310 characters, long enough to wrap over several pages
// or to run far past the edge unwrapped.
std::string LongText() {
  std::string text = "OPIS: SLOWO\r\n";
  for (int i = 0; i < 60; ++i) {
    text += Utf8ToCp1250("słowo ") + std::to_string(i) + Utf8ToCp1250(" - znaczenie; ");
  }
  return text;
}

// Puts the pane and a small list on a shown form before each test. The list is the other place the
// focus can go, and the model the pane's frame is compared with. Both controls are created with
// the form as their owner, and the fixture deletes neither.
class DisplayMemo : public THeadlessTest {
 protected:
  void SetUp() override {
    Application.CreateForm(form);
    form->SetBounds(0, 0, 480, 220);
    form->SetColor(clGray);
    memo = new TJvDisplayMemo(form);
    memo->SetParent(form);
    memo->SetBounds(kLeft, kTop, kWidth, kHeight);
    memo->SetBorderStyle(TBorderStyle::None);
    memo->SetColor(clBlack);
    memo->Font().SetName("Verdana");
    memo->Font().SetHeight(-11);
    memo->Font().SetStyle(fsBold);
    memo->Font().SetColor(clWhite);
    memo->SetWordWrap(true);
    memo->SetScrollBars(TScrollStyle::Vertical);
    other = new TListBox(form);
    other->SetParent(form);
    other->SetBounds(kLeft, kTop + kHeight + 10, 100, 40);
    form->Show();
    Run();
  }

  // Copies the whole pane row by row, bar included, so two copies are equal only if no pixel in it
  // changed.
  std::vector<TPixel> MemoPixels() {
    std::vector<TPixel> pixels;
    for (int y = kTop; y < kTop + kHeight; ++y) {
      for (int x = kLeft; x < kLeft + kWidth; ++x) pixels.push_back(Screen().Pixel(x, y));
    }
    return pixels;
  }
  // The right and bottom edges are exclusive, and an empty rectangle contains nothing.
  bool AreaHas(const TRect& r, TPixel pixel) {
    for (int y = r.Top; y < r.Bottom; ++y) {
      for (int x = r.Left; x < r.Right; ++x) {
        if (Screen().Pixel(x, y) == pixel) return true;
      }
    }
    return false;
  }
  // The inside of the upper button, two pixels in from each side: x 208 to 220 and y 12 to 24. The
  // margin keeps the button's edges out of the search for arrow colours.
  static TRect UpArrow() { return Bounds(kLeft + kWidth - kBar + 2, kTop + 2, kBar - 4, kBar - 4); }
  // The middle column of the bar: 10 + 213 - 8 - 1 = 214.
  static int BarX() { return kLeft + kWidth - kBar / 2 - 1; }
  // The highest top line that still fills the page: 30 lines with 10 on a page give 20. It is
  // negative when the text is shorter than a page.
  int MaxTop() { return memo->LineCount() - memo->PageLines(); }

  TForm* form = nullptr;
  TJvDisplayMemo* memo = nullptr;
  TListBox* other = nullptr;
};

TEST_F(DisplayMemo, WrappedLinesKeepEveryCharacterAndStayClearOfTheBar) {
  const std::string text =
      LongText() + Utf8ToCp1250("\r\nDługiesłowobezżadnejspacjiktóreniemieścisięwwierszu koniec");
  memo->SetText(text);
  // Line() gives no CR or LF, so they are taken out of the expected text; blanks stay, because
  // wrapping must not lose them.
  std::string unbroken = text;
  std::erase(unbroken, '\r');
  std::erase(unbroken, '\n');
  int previousCount = 1 << 30;
  for (int width : {90, 150, 213, 320}) {
    memo->SetWidth(width);
    std::string joined;
    for (int i = 0; i < memo->LineCount(); ++i) joined += memo->Line(i);
    EXPECT_EQ(joined, unbroken) << width;
    EXPECT_LE(memo->LineCount(), previousCount) << "a wider pane needs no more lines";
    previousCount = memo->LineCount();
    // Scrolled through every page, no glyph ever touches the column next to the bar.
    const int lastColumn = kLeft + width - kBar - 1;
    for (int top = 0; top <= MaxTop(); top += memo->PageLines()) {
      memo->SetTopLine(top);
      Run();
      // At width 213 this is column 205, directly left of the bar at 206. The text is the only
      // white here, so one white pixel means a glyph has come too close.
      EXPECT_FALSE(AreaHas({lastColumn, kTop, lastColumn + 1, kTop + kHeight}, 0xFFFFFF))
          << "width " << width << " top " << top;
    }
  }
}

TEST_F(DisplayMemo, ChangingTheWidthOrTheFontWrapsAgain) {
  memo->SetText(LongText());
  const int lines = memo->LineCount();
  memo->SetWidth(120);
  EXPECT_GT(memo->LineCount(), lines);
  memo->SetWidth(kWidth);
  EXPECT_EQ(memo->LineCount(), lines);
  // The height is set on the font object with no call on the memo, so the new count shows that the
  // memo follows its font.
  memo->Font().SetHeight(-16);
  EXPECT_GT(memo->LineCount(), lines);
  memo->Font().SetHeight(-11);
  EXPECT_EQ(memo->LineCount(), lines);
  memo->SetScrollBars(TScrollStyle::None);
  EXPECT_LT(memo->LineCount(), lines) << "the bar's width goes to the text";
}

TEST_F(DisplayMemo, SameTextKeepsTheViewANewTextStartsAtTheTop) {
  const std::string text = LongText();
  memo->SetText(text);
  memo->SetTopLine(5);
  Run();
  // Counted after Run, so that the repaint caused by SetTopLine is already included and a later
  // increase can only come from the calls below.
  const size_t presented = app.Backend().MainWindow()->presented.size();
  memo->SetText(text);
  // Cut at byte 13, the two lines joined by CR LF give the same text again, so this too must count
  // as no change.
  memo->SetLines({"OPIS: SLOWO", text.substr(13)});
  Run();
  EXPECT_EQ(memo->TopLine(), 5);
  EXPECT_EQ(app.Backend().MainWindow()->presented.size(), presented) << "nothing to redraw";
  memo->SetText(text + " ");
  EXPECT_EQ(memo->TopLine(), 0);
}

TEST_F(DisplayMemo, PagingAndArrowKeysScrollWhileFocused) {
  memo->SetText(LongText());
  const int page = memo->PageLines();
  ASSERT_GT(MaxTop(), page + 5);
  memo->SetFocus();
  struct Case {
    uint16_t key;
    int top;
  };
  const Case cases[] = {
      {VK::Down, 5},  {VK::Up, 3},    {VK::Next, 4 + page},
      {VK::Prior, 0}, {VK::Home, 0},  {VK::End, MaxTop()},
      {VK::Left, 4},  {VK::Right, 4}, {VK::Return, 4},
      {VK::Space, 4}, {'A', 4},       {VK::Escape, 4},
  };
  for (const Case& c : cases) {
    memo->SetTopLine(4);
    Press(c.key);
    EXPECT_EQ(memo->TopLine(), c.top) << "key " << c.key;
    EXPECT_EQ(memo->ScrollX(), 0) << "key " << c.key;
  }
  memo->SetTopLine(MaxTop());
  Press(VK::Next);
  Press(VK::Down);
  EXPECT_EQ(memo->TopLine(), MaxTop());

  // Keys reach only the control with the focus.
  other->SetFocus();
  Press(VK::Home);
  EXPECT_EQ(memo->TopLine(), MaxTop());
}

TEST_F(DisplayMemo, TypingChangesNothingAndTabMovesOn) {
  const std::string text = LongText();
  memo->SetText(text);
  memo->SetTopLine(2);
  memo->SetFocus();
  Run();
  const std::vector<TPixel> before = MemoPixels();
  // Gives the two paste shortcuts below something they could insert.
  app.Backend().SetClipboard("wklejone");
  TypeText("abc ąę");
  // The 'A' is spelled as uint16_t because the elements of a braced list in a range for must share
  // one type.
  for (uint16_t key : {uint16_t{'A'}, VK::Back, VK::Delete, VK::Return, VK::Space}) Press(key);
  Press('V', ssCtrl);
  Press(VK::Insert, ssShift);
  Press(VK::Delete, ssShift);
  Run();
  EXPECT_EQ(memo->Text(), text);
  EXPECT_EQ(memo->TopLine(), 2);
  EXPECT_EQ(MemoPixels(), before);

  Press(VK::Tab);
  EXPECT_TRUE(other->Focused());
}

TEST_F(DisplayMemo, SidewaysScrollingOnlyWithoutWordWrap) {
  memo->SetText(LongText());
  memo->SetFocus();
  Press(VK::Right);
  EXPECT_EQ(memo->ScrollX(), 0);

  memo->SetWordWrap(false);
  Run();
  const std::vector<TPixel> unscrolled = MemoPixels();
  Press(VK::Right);
  // The step is measured and not assumed, so the test holds for any column width.
  const int column = memo->ScrollX();
  EXPECT_GT(column, 0);
  EXPECT_NE(MemoPixels(), unscrolled);
  Press(VK::Right);
  EXPECT_EQ(memo->ScrollX(), 2 * column);
  Press(VK::Left);
  Press(VK::Left);
  // Two steps right and three left: the third must stop at 0 and not go negative.
  Press(VK::Left);
  EXPECT_EQ(memo->ScrollX(), 0);
  EXPECT_EQ(MemoPixels(), unscrolled);

  // Far enough right, the end of the longest line stays in sight.
  for (int i = 0; i < 2000; ++i) {
    uint16_t key = VK::Right;
    // Calls the key handler directly, without the injected input that Press uses.
    memo->KeyDown(key, 0);
  }
  const int farthest = memo->ScrollX();
  Press(VK::Right);
  EXPECT_EQ(memo->ScrollX(), farthest);
  EXPECT_GT(farthest, 1000);
}

TEST_F(DisplayMemo, PressOnlyFocusesAndNothingCanBeSelected) {
  memo->SetText(LongText());
  other->SetFocus();
  Send(TInputEvent::MouseDown, kLeft + 40, kTop + 30, mbLeft, ssLeft);
  EXPECT_TRUE(memo->Focused());
  Send(TInputEvent::MouseUp, kLeft + 40, kTop + 30);
  Run();
  // Taken once the pane has the focus, so anything that differs later comes from the mouse actions
  // and not from gaining it.
  const std::vector<TPixel> focused = MemoPixels();

  // Drags, double clicks and other buttons leave no selection and no caret behind.
  Send(TInputEvent::MouseDown, kLeft + 10, kTop + 5, mbLeft, ssLeft);
  Send(TInputEvent::MouseMove, kLeft + 150, kTop + 60, mbLeft, ssLeft);
  // The drag leaves the pane at the bottom, where a selecting control might scroll along; the top
  // line is checked at the end.
  Send(TInputEvent::MouseMove, kLeft + 100, kTop + kHeight + 40, mbLeft, ssLeft);
  Send(TInputEvent::MouseUp, kLeft + 100, kTop + kHeight + 40);
  Click(kLeft + 60, kTop + 20);
  Click(kLeft + 60, kTop + 20);
  Send(TInputEvent::MouseDown, kLeft + 60, kTop + 20, mbRight, ssRight);
  Send(TInputEvent::MouseUp, kLeft + 60, kTop + 20, mbRight);
  // Two seconds give a blinking caret time to show itself in the picture.
  app.Backend().RunFor(2000);
  Run();
  EXPECT_EQ(MemoPixels(), focused);
  EXPECT_EQ(memo->TopLine(), 0);
  EXPECT_TRUE(memo->Focused());
}

TEST_F(DisplayMemo, ScrollBarIsAlwaysThereAndGreyWithNothingToScroll) {
  const TPixel black = ColorToPixel(clBtnText);
  const TPixel grey = ColorToPixel(clBtnShadow);
  memo->SetText("Krótko.");
  Run();
  // A point just inside the upper button. It has the button colour while the bar exists, even with
  // nothing to scroll, and the pane's black once the bar is gone.
  EXPECT_EQ(Screen().Pixel(kLeft + kWidth - kBar + 3, kTop + 3), ColorToPixel(clBtnFace));
  EXPECT_FALSE(AreaHas(UpArrow(), black));
  EXPECT_TRUE(AreaHas(UpArrow(), grey));

  memo->SetText(LongText());
  Run();
  EXPECT_TRUE(AreaHas(UpArrow(), black));
  EXPECT_FALSE(AreaHas(UpArrow(), grey));

  memo->SetScrollBars(TScrollStyle::None);
  Run();
  EXPECT_EQ(Screen().Pixel(kLeft + kWidth - kBar + 3, kTop + 3), 0u);
}

TEST_F(DisplayMemo, WheelAndScrollBarScroll) {
  memo->SetText(LongText());
  const int page = memo->PageLines();
  memo->SetFocus();
  Wheel(kLeft + 20, kTop + 20, -1);
  EXPECT_EQ(memo->TopLine(), 3);
  Wheel(kLeft + 20, kTop + 20, 2);
  EXPECT_EQ(memo->TopLine(), 0);

  // Clicks at y 155, inside the lower button at 141 to 157, for one line. The next click, at y
  // 138, hits the track between thumb and button for a page, and the last one, on the upper
  // button, takes one line back.
  Click(BarX(), kTop + kHeight - 3);
  EXPECT_EQ(memo->TopLine(), 1);
  Click(BarX(), kTop + kHeight - kBar - 3);
  EXPECT_EQ(memo->TopLine(), 1 + page);
  Click(BarX(), kTop + 3);
  EXPECT_EQ(memo->TopLine(), page);

  // Dragging the thumb to the bottom shows the last page.
  memo->SetTopLine(0);
  Run();
  // With the top line at 0 the thumb starts right below the upper button at y 27, so y 29 is on
  // it.
  Send(TInputEvent::MouseDown, BarX(), kTop + kBar + 2, mbLeft, ssLeft);
  Send(TInputEvent::MouseMove, BarX(), kTop + kHeight + 100, mbLeft, ssLeft);
  Send(TInputEvent::MouseUp, BarX(), kTop + kHeight + 100);
  EXPECT_EQ(memo->TopLine(), MaxTop());
  EXPECT_EQ(memo->Text(), LongText());
}

// The list and the pane host their bar alike: where the pane is narrower than its bar and
// frame, the bar is squeezed inside the frame, as in the list, rather than painted over it.
TEST_F(DisplayMemo, ANarrowPaneKeepsItsBarInsideTheFrameAsTheListDoes) {
  // Less than the 17 of the bar alone, before the two-pixel frame on either side is counted.
  constexpr int kNarrow = 15;
  constexpr int kTall = 60;
  memo->SetBorderStyle(TBorderStyle::Single);
  memo->SetBounds(kLeft, kTop, kNarrow, kTall);
  memo->SetText(LongText());
  other->SetBorderStyle(TBorderStyle::Single);
  other->SetBounds(kLeft + 40, kTop, kNarrow, kTall);
  for (int i = 0; i < 50; ++i) other->AddItem("item");
  Run();
  // The list shows a bar only when its items overflow, hence the fifty; without it there would be
  // nothing to compare.
  ASSERT_TRUE(other->ScrollBarVisible());
  // The frame's right and bottom edges, two pixels thick, are the same in both.
  for (int y = kTop; y < kTop + kTall; ++y) {
    for (int x = kNarrow - 2; x < kNarrow; ++x) {
      EXPECT_EQ(Pixel(kLeft + x, y), Pixel(kLeft + 40 + x, y)) << x << "," << y - kTop;
    }
  }
  for (int x = 0; x < kNarrow; ++x) {
    for (int y = kTall - 2; y < kTall; ++y) {
      EXPECT_EQ(Pixel(kLeft + x, kTop + y), Pixel(kLeft + 40 + x, kTop + y)) << x << "," << y;
    }
  }
}

}  // namespace
