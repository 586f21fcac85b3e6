// The main window among other windows: moved by something else, deactivated and activated
// again, scrolled by the wheel wherever the focus is, searched by typing into the list.

#include <gtest/gtest.h>

#include "app/main_form.h"
#include "platform/core/cp1250.h"
#include "tests/main_form_test.h"

namespace {

class Desktop : public TMainFormTest {
 protected:
  void SetUp() override {
    TMainFormTest::SetUp();
    app.Backend().RunFor(3000);
  }
  // Something other than the program moves the window.
  void MovedTo(int left, int top) {
    app.Backend().MainWindow()->position = {left, top};
    Send(TInputEvent::Moved, left, top);
  }
  // White pixels inside the empty search field: only its caret can make them.
  int CaretPixels() {
    int count = 0;
    for (int x = 76 + 3; x < 363 - 3; ++x) count += Pixel(x, 63) == 0xFFFFFF;
    return count;
  }
  std::string Selected() {
    const int index = Form1->szuklist->ItemIndex();
    return index < 0 ? std::string() : Form1->szuklist->Item(index);
  }
};

}  // namespace

TEST_F(Desktop, AnOutsideMoveIsWhereTheNextDragStarts) {
  const TPoint start = app.Backend().MainWindow()->position;
  MovedTo(start.X + 100, start.Y + 50);
  EXPECT_EQ(Form1->Left(), start.X + 100);
  EXPECT_EQ(Form1->Top(), start.Y + 50);
  // A drag by the picture: the window follows the pointer from where it really is.
  Send(TInputEvent::MouseDown, 200, 290);
  Send(TInputEvent::MouseMove, 210, 295, mbLeft, ssLeft);
  Send(TInputEvent::MouseUp, 210, 295);
  EXPECT_EQ(app.Backend().MainWindow()->position, (TPoint{start.X + 110, start.Y + 55}));
}

TEST_F(Desktop, TheFieldShowsTheFocusOnlyWhileTheWindowIsActive) {
  app.Backend().RunFor(100);
  struct Step {
    TInputEvent::Kind event;
    TPixel fill;
    bool caret;
  };
  const Step steps[] = {
      {TInputEvent::NoEvent, 0x808080, true},
      {TInputEvent::Deactivated, 0x000000, false},
      {TInputEvent::Activated, 0x808080, true},
  };
  for (const Step& s : steps) {
    if (s.event != TInputEvent::NoEvent) Send(s.event);
    EXPECT_EQ(Pixel(78, 60), s.fill) << s.event;
    EXPECT_EQ(CaretPixels() > 0, s.caret) << s.event;
    // Half a second on the caret has blinked off and on at most once: it keeps still while the
    // window is inactive.
    app.Backend().RunFor(1100);
    EXPECT_EQ(CaretPixels() > 0, s.caret) << s.event << " after blinking";
  }
  EXPECT_EQ(Form1->ActiveControl(), Form1->szuk) << "the field keeps the focus throughout";
  TypeText("kot");
  EXPECT_EQ(Form1->szuk->Text(), "KOT");
}

TEST_F(Desktop, TheWheelScrollsWhatIsUnderThePointer) {
  Form1->wyn->SetText(std::string(60, 'x') + std::string(40, '\n') + "end");
  struct Case {
    const char* what;
    TWinControl* focus;
    TPoint at;
    int listTop;
    bool memoScrolled;
  };
  const Case cases[] = {
      {"over the list, the field focused", Form1->szuk, {60, 150}, 3, false},
      {"over the description, the list focused", Form1->szuklist, {250, 150}, 0, true},
      {"over the picture, the list focused", Form1->szuklist, {200, 290}, 0, false},
      {"over the search field, the list focused", Form1->szuklist, {200, 60}, 0, false},
  };
  for (const Case& c : cases) {
    Form1->szuklist->SetTopIndex(0);
    Form1->wyn->SetTopLine(0);
    Form1->FocusControl(c.focus);
    Send(TInputEvent::MouseMove, c.at.X, c.at.Y);
    Wheel(c.at.X, c.at.Y, -1);
    EXPECT_EQ(Form1->szuklist->TopIndex(), c.listTop) << c.what;
    EXPECT_EQ(Form1->wyn->TopLine() > 0, c.memoScrolled) << c.what;
  }
}

TEST_F(Desktop, TypingIntoTheListFindsTheNextSymbolWithThatLetter) {
  Press(VK::Tab);
  ASSERT_EQ(Form1->ActiveControl(), Form1->szuklist);
  TListBox& list = *Form1->szuklist;
  // The first two symbols that begin with K, and the last one, found the long way.
  std::vector<int> withK;
  for (int i = 0; i < list.ItemCount(); ++i) {
    if (!list.Item(i).empty() && list.Item(i)[0] == 'K') withK.push_back(i);
  }
  ASSERT_GE(withK.size(), 2u);
  struct Step {
    const char* typed;
    int expected;
  };
  const Step steps[] = {
      {"k", withK[0]},  // lower case finds upper case
      {"K", withK[1]},  // the next one, not the same again
  };
  for (const Step& s : steps) {
    TypeText(s.typed);
    EXPECT_EQ(list.ItemIndex(), s.expected) << s.typed;
  }
  EXPECT_EQ(Form1->wyn->Text().rfind("OPIS: " + list.Item(withK[1]), 0), 0u)
      << "the description follows";
  // From the last one it goes round to the first. Letters typed in quick succession spell a
  // prefix: after a pause each letter is a search of its own.
  const int pauseMs = 1500;
  list.SetItemIndex(withK.back());
  app.Backend().RunFor(pauseMs);
  TypeText("k");
  EXPECT_EQ(list.ItemIndex(), withK[0]);
  // Polish letters are letters like any other.
  app.Backend().RunFor(pauseMs);
  TypeText("ż");
  EXPECT_EQ(Selected().substr(0, 1), Utf8ToCp1250("Ż"));
  // A letter nothing begins with changes nothing.
  const int before = list.ItemIndex();
  app.Backend().RunFor(pauseMs);
  TypeText("q");
  EXPECT_EQ(list.ItemIndex(), before);
}

TEST_F(Desktop, LeftAndRightMoveThroughTheListLikeUpAndDown) {
  Press(VK::Tab);
  TListBox& list = *Form1->szuklist;
  list.SetItemIndex(10);
  struct Step {
    uint16_t key;
    int expected;
  };
  const Step steps[] = {{VK::Right, 11}, {VK::Right, 12}, {VK::Left, 11}, {VK::Down, 12}};
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(list.ItemIndex(), s.expected) << s.key;
  }
  EXPECT_EQ(Form1->wyn->Text().rfind("OPIS: " + list.Item(12), 0), 0u);
}
