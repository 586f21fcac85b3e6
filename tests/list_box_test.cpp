// The list box as the main window uses it: black rows of white Verdana, no border, on a small
// form of its own, driven through the form with injected input on the headless backend.

#include "platform/ui/list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/cp1250.h"
#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "tests/test_support.h"

namespace {

// Geometry shared by all the tests, in form co-ordinates. The list is as large as szuklist in the
// main window, 129 by 148, and expected pixels and rows are worked out from these values.
constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kWidth = 129;
constexpr int kHeight = 148;
constexpr int kRow = 13;
// 148 / 13 leaves 5 pixels over, so part of a twelfth row can show. Scrolling into view and paging
// count only the 11 whole rows.
constexpr int kPage = kHeight / kRow;  // 11 whole rows
// Both the width of the scroll bar and the height of its arrow buttons.
constexpr int kBar = 17;

// Runs two identical list boxes side by side on a small form and checks selection, scrolling and
// painting through injected input and screen pixels. The first list is the one under test; the
// second is there to take the focus away from it. Only the first list's OnClick is counted, and
// the count builds up through a test unless the test resets it. Painting waits for the message
// loop, so Run() must come between a change made in code and any look at the screen.
class ListBox : public THeadlessTest {
 protected:
  void SetUp() override {
    Application.CreateForm(form);
    form->SetBounds(0, 0, 320, 200);
    form->SetColor(clGray);
    list = MakeList(kLeft);
    // Starts at 10 + 129 + 20 = 159 and ends at 288, within the form's 320 pixels and clear of the
    // first list.
    other = MakeList(kLeft + kWidth + 20);
    list->OnClick = [this](TObject*) { ++clicks; };
    form->Show();
    Run();
  }

  // The form is passed as the owner as well as set as the parent, so the fixture keeps plain
  // pointers and deletes nothing.
  TListBox* MakeList(int left) {
    auto* l = new TListBox(form);
    l->SetParent(form);
    l->SetBounds(left, kTop, kWidth, kHeight);
    l->SetBorderStyle(TBorderStyle::None);
    l->SetColor(clBlack);
    l->Font().SetName("Verdana");
    l->Font().SetHeight(-11);
    l->Font().SetColor(clWhite);
    l->SetItemHeight(kRow);
    return l;
  }

  // Replaces all items in one update, which also clears the selection, then lets the list paint.
  // Items are named by prefix and index, so row 2 reads "Item 2". The click count is left alone.
  void Fill(int count, const std::string& prefix = "Item ") {
    list->BeginUpdate();
    list->ClearItems();
    for (int i = 0; i < count; ++i) list->AddItem(prefix + std::to_string(i));
    list->EndUpdate();
    Run();
  }

  // The middle of a visible row, in form co-ordinates.
  int RowY(int visibleRow) const { return kTop + visibleRow * kRow + kRow / 2; }
  // The middle column of the bar: it covers x 122 to 138, and 10 + 129 - 8 - 1 = 130.
  static int BarX() { return kLeft + kWidth - kBar / 2 - 1; }

  // Copies the pixels row by row, right and bottom edges excluded, so that two states of the same
  // area can be compared whole.
  std::vector<TPixel> Region(const TRect& r) {
    std::vector<TPixel> pixels;
    for (int y = r.Top; y < r.Bottom; ++y) {
      for (int x = r.Left; x < r.Right; ++x) pixels.push_back(Screen().Pixel(x, y));
    }
    return pixels;
  }
  // Pass the bar's left edge as right when looking for a colour the scroll bar may contain too; by
  // default the search runs over the bar as well.
  bool RowHasPixel(int visibleRow, TPixel pixel, int right = kLeft + kWidth) {
    for (int y = kTop + visibleRow * kRow; y < kTop + (visibleRow + 1) * kRow; ++y) {
      for (int x = kLeft; x < right; ++x) {
        if (Screen().Pixel(x, y) == pixel) return true;
      }
    }
    return false;
  }

  TForm* form = nullptr;
  TListBox* list = nullptr;
  TListBox* other = nullptr;
  int clicks = 0;
};

TEST_F(ListBox, PressAndDragSelectRowsWithOneClickPerChange) {
  Fill(30);
  // Puts the focus elsewhere first, so that the check below shows the press itself brought it
  // over.
  other->SetFocus();
  Click(kLeft + 20, RowY(2));
  EXPECT_TRUE(list->Focused());
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(clicks, 1);

  Click(kLeft + 20, RowY(2));
  EXPECT_EQ(clicks, 1) << "pressing the selected row again is no change";

  // The press on row 4 and the moves to rows 5 and 6 each change the selection. The moves of 2 and
  // 3 pixels stay within a 13-pixel row and add nothing, so the count goes from 1 to 4.
  Send(TInputEvent::MouseDown, kLeft + 20, RowY(4), mbLeft, ssLeft);
  Send(TInputEvent::MouseMove, kLeft + 20, RowY(4) + 2, mbLeft, ssLeft);
  Send(TInputEvent::MouseMove, kLeft + 20, RowY(5), mbLeft, ssLeft);
  Send(TInputEvent::MouseMove, kLeft + 90, RowY(6), mbLeft, ssLeft);
  Send(TInputEvent::MouseMove, kLeft + 20, RowY(6) + 3, mbLeft, ssLeft);
  Send(TInputEvent::MouseUp, kLeft + 20, RowY(6));
  EXPECT_EQ(list->ItemIndex(), 6);
  EXPECT_EQ(clicks, 4);

  // Without the button held a move selects nothing.
  Send(TInputEvent::MouseMove, kLeft + 20, RowY(8));
  EXPECT_EQ(list->ItemIndex(), 6);
  EXPECT_EQ(clicks, 4);
}

TEST_F(ListBox, DraggingPastTheEdgesWalksTheSelectionAndTheView) {
  Fill(30);
  Send(TInputEvent::MouseDown, kLeft + 20, RowY(10), mbLeft, ssLeft);
  // Row 10 is the last whole row. Each move below the list goes one row on and scrolls by one: 11
  // with top 1, then 12 with top 2.
  Send(TInputEvent::MouseMove, kLeft + 20, kTop + kHeight + 30, mbLeft, ssLeft);
  Send(TInputEvent::MouseMove, kLeft + 20, kTop + kHeight + 31, mbLeft, ssLeft);
  EXPECT_EQ(list->ItemIndex(), 12);
  EXPECT_EQ(list->TopIndex(), 2);
  // Above the list the selection goes to the row just before the top one, from 12 straight to 1,
  // and the view follows. That is the fourth change, counting the press.
  Send(TInputEvent::MouseMove, kLeft + 20, kTop - 5, mbLeft, ssLeft);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->TopIndex(), 1);
  Send(TInputEvent::MouseUp, kLeft + 20, kTop - 5);
  EXPECT_EQ(clicks, 4);
}

TEST_F(ListBox, PressBelowTheLastItemChangesNothing) {
  Fill(3);
  list->SetItemIndex(1);
  // Three items fill rows 0 to 2, so row 6 is empty. The press still takes the focus.
  Click(kLeft + 20, RowY(6));
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(list->Focused());
}

TEST_F(ListBox, KeysMoveTheSelectionWithOneClickPerChange) {
  struct Case {
    int start;
    uint16_t key;
    int selected;
    int top;
  };
  // Start row, key, then the expected selection and top row. A page key moves by 10, one less than
  // the 11 whole rows: from 10, Next gives 20, and the view scrolls to top 10 to make it the last
  // whole row. From 25 it stops at the last item, 29, with top 30 - 11 = 19.
  const Case cases[] = {
      {5, VK::Down, 6, 0},    {5, VK::Up, 4, 0},      {0, VK::Up, 0, 0},
      {29, VK::Down, 29, 19}, {10, VK::Down, 11, 1},  {0, VK::Next, 10, 0},
      {10, VK::Next, 20, 10}, {25, VK::Next, 29, 19}, {20, VK::Prior, 10, 10},
      {3, VK::Prior, 0, 0},   {7, VK::Home, 0, 0},    {7, VK::End, 29, 19},
      {-1, VK::Down, 0, 0},   {-1, VK::Up, 0, 0},     {-1, VK::End, 29, 19},
      {5, VK::Left, 4, 0},    {5, VK::Right, 6, 0},   {5, VK::Return, 5, 0},
  };
  Fill(30);
  list->SetFocus();
  for (const Case& c : cases) {
    // A fresh list has its focus rectangle on the first row and nothing selected.
    if (c.start < 0) Fill(30);
    // Clearing first matters because setting the index already selected does not scroll. With the
    // top at 0 as well, each start row scrolls into view in the same way: row 25 gives top 15.
    list->SetItemIndex(-1);
    list->SetTopIndex(0);
    list->SetItemIndex(c.start);
    clicks = 0;
    Press(c.key);
    EXPECT_EQ(list->ItemIndex(), c.selected) << "from " << c.start << " key " << c.key;
    EXPECT_EQ(list->TopIndex(), c.top) << "from " << c.start << " key " << c.key;
    EXPECT_EQ(clicks, c.selected == c.start ? 0 : 1) << "from " << c.start << " key " << c.key;
  }
}

// Letters typed quickly spell an item's start; after a pause a letter starts again; the same
// letter again steps through the items it begins.
TEST_F(ListBox, TypedLettersFindTheItemByItsStart) {
  // Indices 0 to 6 in this order. The items are stored as cp1250, one byte per letter, and in
  // capitals, while the test types small letters.
  for (const char* item : {"KOŁO", "KOT", "KOTWICA", "SOSNA", "SOWA", "SÓL", "TABAKA"})
    list->AddItem(Utf8ToCp1250(item));
  list->SetFocus();
  struct TCase {
    const char* typed;
    int pauseMs;  // before the letters
    int selected;
  };
  // Each row goes on from the selection the row before it left. After "sow" has found 4, "kot"
  // following a pause finds 1, and "w" soon after extends it to KOTW, which is 2. A letter typed
  // after a pause looks beyond the current row first, so the first s of "ss" goes from 4 to 5.
  const TCase cases[] = {
      {"sow", 0, 4},   {"kot", 2000, 1}, {"w", 0, 2},    // KOTW: the prefix goes on
      {"t", 2000, 6},  {"s", 2000, 3},   {"s", 100, 4},  // the same letter steps on
      {"ss", 2000, 3}, {"x", 2000, 3},  // SÓL, then round to SOSNA; nothing fits x
  };
  int step = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(step++) + " " + c.typed);
    app.Backend().RunFor(c.pauseMs);
    for (const char* p = c.typed; *p != '\0'; ++p) {
      TypeText(std::string(1, *p));
      // A gap short enough for the next letter to count as part of the same word.
      app.Backend().RunFor(100);
    }
    EXPECT_EQ(list->ItemIndex(), c.selected);
  }
}

TEST_F(ListBox, KeysReachOnlyTheFocusedList) {
  Fill(30);
  list->SetItemIndex(3);
  other->SetFocus();
  Press(VK::Down);
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ListBox, SetItemIndexScrollsJustIntoViewWithoutClick) {
  Fill(100);
  struct Step {
    int topBefore;  // -1: leave as it is
    int index;
    int top;
  };
  // The steps build on each other. Index 50 gives top 50 - 11 + 1 = 40, so rows 40 to 50 show and
  // 45 needs no scrolling. Index 99 gives top 89, the furthest the view can go.
  const Step steps[] = {
      {-1, 50, 50 - kPage + 1},  // below the view: it becomes the last whole row
      {-1, 45, 50 - kPage + 1},  // already in view: nothing moves
      {-1, 20, 20},              // above: it becomes the first row
      {60, 20, 60},              // already selected: left alone, even out of view
      {-1, 99, 100 - kPage},
      {-1, -1, 100 - kPage},  // clearing the selection does not scroll
  };
  for (const Step& s : steps) {
    if (s.topBefore >= 0) list->SetTopIndex(s.topBefore);
    list->SetItemIndex(s.index);
    EXPECT_EQ(list->ItemIndex(), s.index);
    EXPECT_EQ(list->TopIndex(), s.top) << "index " << s.index;
  }
  EXPECT_EQ(clicks, 0);
}

TEST_F(ListBox, ItemOutsideTheListNamesTheIndex) {
  Fill(3);
  // One below the range, the first index past the three items, and one far beyond.
  for (int index : {-1, 3, 1000}) {
    try {
      list->Item(index);
      ADD_FAILURE() << "no exception for " << index;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  EXPECT_EQ(list->Item(2), "Item 2");
}

TEST_F(ListBox, NothingIsRedrawnBetweenBeginUpdateAndEndUpdate) {
  Fill(5);
  const size_t before = app.Backend().MainWindow()->presented.size();
  list->BeginUpdate();
  // Updates nest: the first EndUpdate below must not paint, only the one that matches the outer
  // BeginUpdate.
  list->BeginUpdate();
  for (int i = 0; i < 40; ++i) list->AddItem("New " + std::to_string(i));
  list->SetItemIndex(30);
  list->SetTopIndex(2);
  list->ClearItems();
  list->AddItem("Only");
  list->EndUpdate();
  Run();
  EXPECT_EQ(app.Backend().MainWindow()->presented.size(), before);
  list->EndUpdate();
  Run();
  const auto& presented = app.Backend().MainWindow()->presented;
  // Over forty changes end in a single repaint of the whole list.
  ASSERT_EQ(presented.size(), before + 1);
  EXPECT_EQ(presented.back(), Bounds(kLeft, kTop, kWidth, kHeight));
  EXPECT_TRUE(RowHasPixel(0, 0xFFFFFF)) << "the new item shows";
  EXPECT_FALSE(RowHasPixel(1, 0xFFFFFF)) << "the old ones are gone";
  EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(ListBox, ScrollBarShowsOnlyWhileTheItemsDoNotFit) {
  const TPixel face = ColorToPixel(clBtnFace);
  const TPixel black = 0;
  struct Case {
    int count;
    bool bar;
  };
  // Eleven items fill the whole rows exactly and need no bar; the twelfth brings it.
  for (const Case c : {Case{0, false}, Case{11, false}, Case{12, true}, Case{300, true}}) {
    Fill(c.count);
    EXPECT_EQ(list->ScrollBarVisible(), c.bar) << c.count;
    // Inside the up arrow button, and in the track.
    EXPECT_EQ(Screen().Pixel(kLeft + kWidth - kBar + 3, kTop + 3), c.bar ? face : black) << c.count;
    const TPixel track = Screen().Pixel(BarX(), kTop + kHeight / 2 + 20);
    if (c.bar) {
      // The point may show the plain face colour or white, so both are accepted.
      EXPECT_TRUE(track == face || track == 0xFFFFFF) << std::hex << track;
    } else {
      EXPECT_EQ(track, black) << c.count;
    }
  }
}

TEST_F(ListBox, SelectedRowInSelectionColoursAndLongTextStopsAtTheBar) {
  Fill(30, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW ");
  const TRect bar = Bounds(kLeft + kWidth - kBar, kTop, kBar, kHeight);
  const std::vector<TPixel> longBar = Region(bar);
  // The same number of items gives the same bar and thumb, so any difference in the bar's pixels
  // would come from the long text.
  Fill(30, "");
  EXPECT_EQ(Region(bar), longBar) << "text drawn over the scroll bar";

  list->SetItemIndex(1);
  Run();
  const TPixel highlight = ColorToPixel(clHighlight);
  EXPECT_EQ(Screen().Pixel(kLeft, kTop + kRow + 1), highlight);
  // The highlight fills the row from its first pixel to the last one before the bar, x 10 to 121,
  // not just the area behind the text.
  EXPECT_EQ(Screen().Pixel(kLeft + kWidth - kBar - 1, kTop + 2 * kRow - 1), highlight);
  EXPECT_TRUE(RowHasPixel(1, ColorToPixel(clHighlightText), bar.Left));
  EXPECT_FALSE(RowHasPixel(0, highlight));
  EXPECT_FALSE(RowHasPixel(2, highlight));
}

TEST_F(ListBox, FocusRectangleOnlyWhileFocused) {
  Fill(30);
  list->SetItemIndex(2);
  other->SetFocus();
  Run();
  const TRect row = Bounds(kLeft, kTop + 2 * kRow, kWidth - kBar, kRow);
  // Taken with the row selected but the focus elsewhere, so the focus rectangle is all that can
  // differ later.
  const std::vector<TPixel> unfocused = Region(row);
  list->SetFocus();
  Run();
  const std::vector<TPixel> focused = Region(row);
  EXPECT_NE(focused, unfocused);
  // Dotted: along the top edge every other pixel differs.
  const TPixel highlight = ColorToPixel(clHighlight);
  int changed = 0;
  for (int x = row.Left; x < row.Right; ++x) changed += Screen().Pixel(x, row.Top) != highlight;
  // The row is 129 - 17 = 112 pixels wide, so about 56 should differ; the tolerance covers where
  // the dots begin.
  EXPECT_NEAR(changed, row.Width() / 2, 1);
  other->SetFocus();
  Run();
  EXPECT_EQ(Region(row), unfocused);
}

TEST_F(ListBox, WheelScrollsThreeRowsPerNotch) {
  Fill(30);
  list->SetFocus();
  // Notches, then the top row they lead to, each starting from the last. Negative notches scroll
  // down: five from 6 would give 21 but stop at 19, and ten up from 7 stop at 0.
  const int steps[][2] = {{-1, 3}, {-2, 9}, {1, 6}, {-5, 19}, {4, 7}, {10, 0}};
  for (const auto& s : steps) {
    Wheel(kLeft + 20, kTop + 20, s[0]);
    EXPECT_EQ(list->TopIndex(), s[1]) << "after " << s[0];
  }
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(ListBox, ScrollBarArrowsTrackAndThumbScroll) {
  Fill(100);
  list->SetItemIndex(0);
  other->SetFocus();
  const int downArrow = kTop + kHeight - kBar / 2;
  Click(BarX(), downArrow);
  EXPECT_EQ(list->TopIndex(), 1);
  Click(BarX(), kTop + kBar / 2);
  EXPECT_EQ(list->TopIndex(), 0);
  // The track below the thumb pages down.
  Click(BarX(), downArrow - kBar - 4);
  EXPECT_EQ(list->TopIndex(), kPage);
  Click(BarX(), kTop + kBar + 2);
  EXPECT_EQ(list->TopIndex(), 0);
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(list->Focused()) << "the bar is not the list";

  // The thumb follows the mouse, and the rows follow the thumb.
  Send(TInputEvent::MouseDown, BarX(), kTop + kBar + 3, mbLeft, ssLeft);
  int last = 0;
  for (int dy = 10; dy <= 60; dy += 10) {
    // The pointer strays 30 pixels sideways, off the list altogether, and the thumb still follows.
    Send(TInputEvent::MouseMove, BarX() + 30, kTop + kBar + 3 + dy, mbLeft, ssLeft);
    EXPECT_GT(list->TopIndex(), last);
    last = list->TopIndex();
  }
  // The thumb has 148 - 34 - 13 = 101 pixels of travel for 89 rows of scrolling, so 60 pixels come
  // to about 52 rows.
  EXPECT_NEAR(last, 60 * (100 - kPage) / (kHeight - 2 * kBar - 13), 2);
  Send(TInputEvent::MouseMove, BarX(), kTop + kHeight + 50, mbLeft, ssLeft);
  EXPECT_EQ(list->TopIndex(), 100 - kPage);
  Send(TInputEvent::MouseUp, BarX(), kTop + kHeight + 50);
  EXPECT_EQ(list->ItemIndex(), 0);
}

TEST_F(ListBox, HeldArrowRepeatsUntilReleased) {
  Fill(100);
  Send(TInputEvent::MouseDown, BarX(), kTop + kHeight - 3, mbLeft, ssLeft);
  EXPECT_EQ(list->TopIndex(), 1);
  app.Backend().RunFor(1000);
  const int held = list->TopIndex();
  // The press scrolls once and the held button repeats it. The exact rate is left open; only a
  // clear run of repeats is required.
  EXPECT_GT(held, 5);
  Send(TInputEvent::MouseUp, BarX(), kTop + kHeight - 3);
  app.Backend().RunFor(1000);
  EXPECT_EQ(list->TopIndex(), held);
}

}  // namespace
