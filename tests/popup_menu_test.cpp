// The context menu as a control any other control can open: where it shows, how the mouse and
// the keys work it, what closes it, and how it looks.

#include "platform/ui/popup_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/panel.h"
#include "tests/test_support.h"

namespace {

// The fixture shows a form with a panel and keeps a menu whose commands append their captions to a
// shared list. Tests open the menu through the panel, send mouse, key or activation events, then
// read the open state, the highlighted row, the list of choices and the painted pixels. Opening
// needs the form shown first, and row positions are taken from the menu while it is open.
constexpr TPixel kWhite = 0xFFFFFF;
constexpr TPixel kGrey = 0x808080;
constexpr TPixel kBlack = 0x000000;

// A small window with one panel that opens a menu of three commands, a separator and a greyed
// fourth.
class PopupMenu : public THeadlessTest {
 protected:
  void SetUp() override {
    Application.Initialize();
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 300, 200);
    form->SetColor(clBlack);
    panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 200, 50);
    // Neither black, white nor grey, so a menu pixel cannot be mistaken for the panel beneath it.
    panel->SetColor(TColor{0x00336699});
    Application.AdoptForm(form);
    form->Show();
    Send(TInputEvent::Activated);
    menu = std::make_unique<TPopupMenu>(nullptr);
    for (const char* caption : {"Jeden", "Dwa", "Trzy"}) {
      // The caption is captured as a pointer to a string literal, so it stays valid after the loop
      // ends.
      menu->AddItem(caption, [this, caption](TObject*) { chosen.push_back(caption); });
    }
    menu->AddSeparator();
    menu->AddItem("Cztery", [this](TObject*) { chosen.push_back("Cztery"); });
    // Separators count as items: the three commands are 0 to 2, the separator is 3 and "Cztery" is
    // 4.
    menu->SetItemEnabled(4, false);
  }
  void TearDown() override {
    // The menu was made without an owner, so the fixture destroys it, while the application is
    // still up.
    menu.reset();
    Application.Finalize();
  }
  // The point is relative to the panel, which sits at (10, 10): the default (20, 20) opens the
  // menu at (30, 30) in the window.
  void Open(int x = 20, int y = 20) {
    menu->Popup(*panel, x, y);
    Run();
  }
  // The middle of row `index` of the open menu, in window co-ordinates.
  TPoint RowMiddle(int index) {
    // ItemRect is relative to the menu, so the menu's own position is added to get window
    // co-ordinates for Send and Pixel.
    const TRect row = menu->ItemRect(index).Offset(menu->Left(), menu->Top());
    return {(row.Left + row.Right) / 2, (row.Top + row.Bottom) / 2};
  }

  TForm* form = nullptr;
  TPanel* panel = nullptr;
  std::unique_ptr<TPopupMenu> menu;
  std::vector<std::string> chosen;
};

}  // namespace

TEST_F(PopupMenu, OpensAtThePointOverEverythingElse) {
  Open(20, 20);
  ASSERT_TRUE(menu->IsOpen());
  const TRect r = menu->BoundsRect();
  EXPECT_EQ(r.Left, 30);
  EXPECT_EQ(r.Top, 30);
  EXPECT_GT(r.Width(), 20);
  EXPECT_EQ(Pixel(r.Left, r.Top), kWhite) << "a white frame";
  EXPECT_EQ(Pixel(r.Right - 1, r.Bottom - 1), kWhite);
  // Two pixels in from the corner is past the frame.
  EXPECT_EQ(Pixel(r.Left + 2, r.Top + 2), kBlack) << "a black box over the panel";
  EXPECT_EQ(menu->HotIndex(), -1);
}

TEST_F(PopupMenu, StaysInsideTheWindowPartOnTheScreen) {
  struct Case {
    const char* name;
    TPoint windowAt;
    TPoint at;  // in the panel
  };
  const std::vector<Case> cases = {
      {"near the right edge it opens leftwards", {100, 100}, {195, 20}},
      {"near the bottom it opens upwards", {100, 100}, {20, 45}},
      {"a window partly below the screen", {100, 650}, {20, 20}},
      {"a window partly left of the screen", {-150, 100}, {160, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->SetBounds(c.windowAt.X, c.windowAt.Y, 300, 200);
    Open(c.at.X, c.at.Y);
    const TRect r = menu->BoundsRect();
    // The 1024 by 768 screen expressed in window co-ordinates and cut to the window. With the
    // window at (100, 650) only rows 0 to 117 are visible, as 768 - 650 = 118; at (-150, 100) the
    // visible part starts at column 150.
    const TRect onScreen = TRect{0, 0, 300, 200}.Intersect(
        {-c.windowAt.X, -c.windowAt.Y, 1024 - c.windowAt.X, 768 - c.windowAt.Y});
    // Cutting the menu to the visible part leaves it unchanged only if it lies wholly inside.
    EXPECT_EQ(r.Intersect(onScreen), r)
        << r.Left << "," << r.Top << " " << r.Width() << "x" << r.Height();
    menu->CloseUp();
  }
}

TEST_F(PopupMenu, TheMouseChoosesACommand) {
  Open();
  const TPoint dwa = RowMiddle(1);
  Send(TInputEvent::MouseMove, dwa.X, dwa.Y);
  EXPECT_EQ(menu->HotIndex(), 1);
  // Sampled just inside the left frame, so it reads the row's background and not its caption.
  EXPECT_EQ(Pixel(menu->BoundsRect().Left + 2, dwa.Y), kGrey) << "the row under the pointer";
  Send(TInputEvent::MouseDown, dwa.X, dwa.Y);
  EXPECT_TRUE(menu->IsOpen()) << "a command runs on the release";
  Send(TInputEvent::MouseUp, dwa.X, dwa.Y);
  EXPECT_EQ(chosen, std::vector<std::string>{"Dwa"});
  EXPECT_FALSE(menu->IsOpen());
}

TEST_F(PopupMenu, GreyedCommandsAndSeparatorsCannotBeChosen) {
  Open();
  // Row 3 is the separator and row 4 the greyed command; a full click on either neither highlights
  // it nor closes the menu.
  for (int index : {3, 4}) {
    const TPoint p = RowMiddle(index);
    Send(TInputEvent::MouseMove, p.X, p.Y);
    EXPECT_EQ(menu->HotIndex(), -1) << index;
    Send(TInputEvent::MouseDown, p.X, p.Y);
    Send(TInputEvent::MouseUp, p.X, p.Y);
    EXPECT_TRUE(menu->IsOpen()) << index;
  }
  EXPECT_TRUE(chosen.empty());
  // The greyed caption is drawn grey, the others white.
  auto lightest = [&](int index) {
    // Scans nine pixel rows around the row's middle and leaves out the columns of the white frame,
    // which would otherwise always win. Smoothed letter edges are darker than the caption's
    // colour, so the maximum is that colour, and for greys one channel is enough.
    const TRect r = menu->BoundsRect();
    const TPoint p = RowMiddle(index);
    TPixel best = 0;
    for (int x = r.Left + 2; x < r.Right - 2; ++x) {
      for (int y = p.Y - 4; y <= p.Y + 4; ++y) best = std::max(best, Pixel(x, y) & 0xFF);
    }
    return best;
  };
  EXPECT_EQ(lightest(0), 0xFFu);
  EXPECT_EQ(lightest(4), 0x80u);
}

TEST_F(PopupMenu, TheKeysMoveBetweenCommandsThatCanAct) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    std::vector<std::string> chosen;
  };
  // Movement skips rows 3 and 4. Up from no highlight lands on row 2, "Trzy"; four presses of Down
  // go 0, 1, 2 and back to 0; End, Home, Down go 2, 0, 1. The lone Enter follows a case that ended
  // on "Dwa", so it also shows that opening clears the old highlight.
  const std::vector<Case> cases = {
      {"down then enter takes the first", {VK::Down, VK::Return}, {"Jeden"}},
      {"up wraps round past the greyed one", {VK::Up, VK::Return}, {"Trzy"}},
      {"down wraps round", {VK::Down, VK::Down, VK::Down, VK::Down, VK::Return}, {"Jeden"}},
      {"end and home", {VK::End, VK::Home, VK::Down, VK::Return}, {"Dwa"}},
      {"enter with nothing chosen does nothing", {VK::Return}, {}},
      {"escape closes without a choice", {VK::Down, VK::Escape}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chosen.clear();
    Open();
    for (uint16_t key : c.keys) Press(key);
    EXPECT_EQ(chosen, c.chosen);
    // Enter with no highlight may leave the menu open, so it is closed before the next case; after
    // the other cases this call meets a menu already closed.
    menu->CloseUp();
  }
}

TEST_F(PopupMenu, ClosesOnEscapeAClickElsewhereOrLosingTheFocus) {
  int panelPresses = 0;
  panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++panelPresses; };
  app.Backend().RunFor(0);
  auto screen = [&] {
    std::vector<TPixel> pixels;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) pixels.push_back(Pixel(x, y));
    }
    return pixels;
  };
  // Taken before the first opening, this copy of the whole 300 by 200 window is what must reappear
  // after each closing.
  const std::vector<TPixel> before = screen();
  auto screenUnchanged = [&] { return screen() == before; };
  Open();
  Press(VK::Escape);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_TRUE(screenUnchanged()) << "nothing of the menu is left on the window";

  Open();
  // The point (15, 15) lies on the panel but outside the menu, which starts at (30, 30), so
  // without the menu the panel's handler would count this press.
  Send(TInputEvent::MouseDown, 15, 15);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(panelPresses, 0) << "the press that closes the menu goes no further";
  Send(TInputEvent::MouseUp, 15, 15);
  EXPECT_TRUE(chosen.empty());

  Open();
  Send(TInputEvent::Deactivated);
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_TRUE(screenUnchanged());
}

TEST_F(PopupMenu, OnPopupUpdatesTheCommandsBeforeItShows) {
  bool dwaCanAct = false;
  // Runs on each opening, before the keys arrive. With "Dwa" disabled, two presses of Down go from
  // "Jeden" to "Trzy"; once it is enabled they stop on "Dwa".
  menu->OnPopup = [&](TObject*) { menu->SetItemEnabled(1, dwaCanAct); };
  Open();
  Press(VK::Down);
  Press(VK::Down);
  Press(VK::Return);
  EXPECT_EQ(chosen, std::vector<std::string>{"Trzy"});
  dwaCanAct = true;
  Open();
  Press(VK::Down);
  Press(VK::Down);
  Press(VK::Return);
  // The list is not cleared between the two openings, so it holds both choices in order.
  EXPECT_EQ(chosen, (std::vector<std::string>{"Trzy", "Dwa"}));
}
