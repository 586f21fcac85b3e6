// The description pane selects no text, so it copies whole: the entry shown goes to the clipboard
// by Ctrl+C, Ctrl+Insert or the pane's context menu.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls/scrolling_text/scrolling_text.h"
#include "platform/core/cp1250.h"
#include "platform/ui/popup_menu.h"
#include "tests/main_form_test.h"

namespace {

// Lets the form run for a while before each test, then works it through key and mouse events as a
// user would. Form1 is read directly to see the outcome.
class DescriptionCopy : public TMainFormTest {
 protected:
  void SetUp() override {
    TMainFormTest::SetUp();
    app.Backend().RunFor(3000);
  }
  // Brings up the entry for KOT, which the other steps need in the pane. An ASSERT in a helper
  // leaves only the helper, so the calling test goes on after a failure here.
  void ShowKot() {
    TypeText("kot");
    KeyEvent(TInputEvent::KeyUp, 'T');
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the heading.
    ASSERT_EQ(Form1->wyn->Text().rfind("OPIS: KOT\r\n", 0), 0u);
  }
  // Counts on the focus being in szuk: the first Tab lands on the list, the second on the pane.
  void FocusPane() {
    Press(VK::Tab);
    Press(VK::Tab);
    ASSERT_EQ(Form1->ActiveControl(), Form1->wyn);
  }
  void RightClickPane() {
    Send(TInputEvent::MouseMove, 250, 200);
    // The press carries ssRight because the button is down by then; the release does not.
    Send(TInputEvent::MouseDown, 250, 200, mbRight, ssRight);
    Send(TInputEvent::MouseUp, 250, 200, mbRight);
  }
  void ClickMenuRow(int row) {
    TPopupMenu& menu = *Form1->wynMenu;
    // ItemRect is relative to the menu, so it is shifted by the menu's corner before the click.
    // The menu must already be open.
    const TRect r = menu.ItemRect(row).Offset(menu.Left(), menu.Top());
    Click((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
};

}  // namespace

TEST_F(DescriptionCopy, TheEntryShownGoesToTheClipboardWhole) {
  enum TWay { CtrlC, CtrlInsert, MenuByKeys, MenuByMouse };
  struct Case {
    const char* name;
    TWay way;
    bool paneFocused;
  };
  const std::vector<Case> cases = {
      {"ctrl+c in the pane", CtrlC, true},
      {"ctrl+insert in the pane", CtrlInsert, true},
      {"shift+f10 and enter in the pane", MenuByKeys, true},
      {"the menu, with the focus in the field", MenuByMouse, false},
  };
  ShowKot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have left the focus in the pane, and FocusPane counts its Tabs from
    // the field.
    Form1->szuk->SetFocus();
    if (c.paneFocused) FocusPane();
    // A marker that differs from the entry. Without it, a case that copies nothing would pass on
    // what the case before it left.
    app.Backend().SetClipboardText("old");
    switch (c.way) {
      case CtrlC:
        Press('C', ssCtrl);
        break;
      case CtrlInsert:
        Press(VK::Insert, ssCtrl);
        break;
      case MenuByKeys:
        Press(VK::F10, ssShift);
        Press(VK::Down);
        Press(VK::Return);
        break;
      case MenuByMouse:
        RightClickPane();
        ClickMenuRow(0);
        break;
    }
    EXPECT_EQ(app.Backend().ClipboardText(), Form1->wyn->Text());
    // The two controls have different types, so one is cast to the shared base to give the
    // conditional a common type.
    const TWinControl* focused =
        c.paneFocused ? static_cast<TWinControl*>(Form1->wyn) : Form1->szuk;
    EXPECT_EQ(Form1->ActiveControl(), focused) << "copying moves no focus";
    EXPECT_FALSE(Form1->wynMenu->IsOpen());
  }
}

TEST_F(DescriptionCopy, TheMenuReadsKopiujOpisAndClosesOnEscape) {
  ShowKot();
  RightClickPane();
  TPopupMenu& menu = *Form1->wynMenu;
  ASSERT_TRUE(menu.IsOpen());
  ASSERT_EQ(menu.ItemCount(), 1);
  EXPECT_EQ(menu.Item(0).caption, "Kopiuj opis");
  EXPECT_TRUE(menu.Item(0).enabled);
  EXPECT_EQ(menu.Left(), 250);
  EXPECT_EQ(Pixel(menu.Left(), menu.Top()), 0xFFFFFFu);
  // If Escape picked the item instead of just closing the menu, this marker would be overwritten.
  app.Backend().SetClipboardText("old");
  Press(VK::Escape);
  EXPECT_FALSE(menu.IsOpen());
  EXPECT_EQ(app.Backend().ClipboardText(), "old");
  EXPECT_EQ(Form1->wyn->Text().rfind("OPIS: KOT", 0), 0u) << "the field kept its text";
  EXPECT_EQ(Form1->szuk->Text(), "KOT");
}

TEST_F(DescriptionCopy, TheMenuOpenedOverTheCreditsStaysWhole) {
  ShowKot();
  // A right click low in the pane: the menu reaches down over the scrolling credits.
  const TRect credits = Form1->ScrollingText1->VisibleFormRect();
  Send(TInputEvent::MouseMove, 250, 240);
  Send(TInputEvent::MouseDown, 250, 240, mbRight, ssRight);
  Send(TInputEvent::MouseUp, 250, 240, mbRight);
  TPopupMenu& menu = *Form1->wynMenu;
  ASSERT_TRUE(menu.IsOpen());
  const TRect shown = menu.BoundsRect();
  // Without an overlap the pixel comparison below would pass whatever the credits painted.
  ASSERT_FALSE(shown.Intersect(credits).IsEmpty()) << "the menu must lie over the credits";
  // Reads the menu's area row by row; Right and Bottom lie just outside it.
  auto menuPixels = [&] {
    std::vector<TPixel> pixels;
    for (int y = shown.Top; y < shown.Bottom; ++y) {
      for (int x = shown.Left; x < shown.Right; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  };
  const std::vector<TPixel> before = menuPixels();
  const int32_t offset = Form1->ScrollingText1->ScrollOffset();
  app.Backend().RunFor(500);
  // If the credits stood still, equal pixels would prove nothing, so the scrolling is confirmed
  // first.
  ASSERT_NE(Form1->ScrollingText1->ScrollOffset(), offset) << "the credits went on scrolling";
  EXPECT_EQ(menuPixels(), before) << "a tick painted over the menu";
}
