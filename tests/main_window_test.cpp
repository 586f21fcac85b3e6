// The main window as the user meets it, on the headless backend with a virtual clock.

#include <gtest/gtest.h>

#include "platform/core/cp1250.h"
#include "tests/main_form_test.h"

namespace {

// Checks what the user sees and does in the main window: painted frames, control positions, Tab
// order, typing and pasting, and timers behind an error box. Each test starts in the splash, so
// those that need visible or focused controls call Reveal first, while the others read the form as
// it was designed. Control texts are held in cp1250 and the test source is UTF-8, so comparisons
// convert between them.
class MainWindow : public TMainFormTest {
 protected:
  // Three ticks of the one-second timer, the last of which shows the controls and focuses szuk.
  void Reveal() { app.Backend().RunFor(3000); }
};

}  // namespace

TEST_F(MainWindow, RevealShowsTheBandsWithWhiteFramesOverBlack) {
  Reveal();
  ASSERT_TRUE(Form1->p1->Visible());
  // Top-left corner of every frame is white, one pixel in is black.
  const int frames[][2] = {{16, 33}, {16, 54}, {16, 75}, {149, 75}, {16, 96}, {149, 96}, {16, 248}};
  for (const auto& f : frames) {
    EXPECT_EQ(Screen().Pixel(f[0], f[1]), 0xFFFFFFu) << f[0] << "," << f[1];
    EXPECT_EQ(Screen().Pixel(f[0] + 1, f[1] + 1) & 0xFFFFFF, 0u) << f[0] << "," << f[1];
  }
  // The edges of the title band and the buttons: 16..307, 311..335, 339..363.
  for (int x : {16, 307, 311, 335, 339, 363}) EXPECT_EQ(Screen().Pixel(x, 40), 0xFFFFFFu) << x;
  // The title band ends at 16 + 292 = 308, exclusive, so this column lies in the gap before the
  // button at 311.
  EXPECT_NE(Screen().Pixel(308, 40), 0xFFFFFFu);
  // Bottom bar right edge at 364, the main band's bottom at 245.
  EXPECT_EQ(Screen().Pixel(364, 255), 0xFFFFFFu);
  EXPECT_EQ(Screen().Pixel(20, 245), 0xFFFFFFu);
}

TEST_F(MainWindow, ControlsKeepTheirDesignedPlaces) {
  struct Place {
    TControl* control;
    TRect bounds;
  };
  // Bounds are relative to the parent. A control at (1, 1) fills its panel inside a one-pixel
  // frame, so it is two pixels smaller each way: p1 is 292 by 19 and Panel2 is 290 by 17.
  const Place places[] = {
      {Form1->Image1, Bounds(0, 0, 384, 308)}, {Form1->closeb, Bounds(339, 33, 25, 19)},
      {Form1->minim, Bounds(311, 33, 25, 19)}, {Form1->szuk, Bounds(76, 54, 288, 19)},
      {Form1->p1, Bounds(16, 33, 292, 19)},    {Form1->Panel2, Bounds(1, 1, 290, 17)},
      {Form1->p4, Bounds(16, 96, 131, 150)},   {Form1->szuklist, Bounds(1, 1, 129, 148)},
      {Form1->p5, Bounds(149, 96, 215, 150)},  {Form1->wyn, Bounds(1, 1, 213, 148)},
      {Form1->p6, Bounds(16, 248, 349, 19)},   {Form1->Panel6, Bounds(1, 1, 347, 17)},
      {Form1->p7, Bounds(16, 75, 131, 19)},    {Form1->p3, Bounds(149, 75, 215, 19)},
      {Form1->p2, Bounds(16, 54, 58, 19)},
  };
  for (const auto& p : places) EXPECT_EQ(p.control->BoundsRect(), p.bounds) << p.control->Name();
  EXPECT_EQ(Form1->Width(), 384);
  EXPECT_EQ(Form1->Height(), 308);
  EXPECT_EQ(Form1->Label5->Caption(), "Baza: 2831");
  EXPECT_EQ(Form1->wyn->Text(),
            Utf8ToCp1250("Witaj w programie Onirka, \r\nnasza baza opisuje 2831 "
                         "\r\nsymbole występujące w \r\nsnach!!!"));
  // Before the reveal only Timer1 runs; Timer2 waits for "X".
  EXPECT_FALSE(Form1->Timer2->Enabled());
  EXPECT_EQ(Form1->Timer2->Interval(), 2000u);
  EXPECT_TRUE(Form1->Timer1->Enabled());
  EXPECT_EQ(Form1->Timer1->Interval(), 1000u);
}

TEST_F(MainWindow, TabCyclesThroughTheThreeFocusableControls) {
  Reveal();
  EXPECT_EQ(Form1->ActiveControl(), Form1->szuk);
  Press(VK::Tab);
  EXPECT_EQ(Form1->ActiveControl(), Form1->szuklist);
  Press(VK::Tab);
  EXPECT_EQ(Form1->ActiveControl(), Form1->wyn);
  Press(VK::Tab);
  EXPECT_EQ(Form1->ActiveControl(), Form1->szuk);
  // Shift+Tab goes backwards and wraps from the first control to the last.
  Press(VK::Tab, ssShift);
  EXPECT_EQ(Form1->ActiveControl(), Form1->wyn);
}

TEST_F(MainWindow, TypedLettersBecomeCapitalsAndFitTheSymbols) {
  Reveal();
  TypeText("ża");
  EXPECT_EQ(Cp1250ToUtf8(Form1->szuk->Text()), "ŻA");
  TypeText("😀");
  EXPECT_EQ(Cp1250ToUtf8(Form1->szuk->Text()), "ŻA") << "what cp1250 cannot hold never arrives";
  app.Backend().SetClipboard(Utf8ToCp1250("ba\r\nnext line"));
  // Pasting stops at the line break, so only "ba" arrives, and it is turned into capitals like
  // typed text.
  Press('V', ssCtrl);
  EXPECT_EQ(Cp1250ToUtf8(Form1->szuk->Text()), "ŻABA");
}

TEST_F(MainWindow, FlatEditHeightFollowsItsFont) {
  EXPECT_EQ(Form1->szuk->Height(), 19);
  // Only the font is changed; the edit works out its new height itself.
  Form1->szuk->Font().SetHeight(-20);
  EXPECT_GT(Form1->szuk->Height(), 19);
}

TEST_F(MainWindow, TheErrorBoxKeepsTimersTicking) {
  // The box stays open for 1500 ms of virtual time, long enough for the tick at 1000 but not for
  // the one at 2000.
  app.Backend().SetDialogLifetime(1500);
  Application.ShowException("Something failed");
  EXPECT_EQ(app.Backend().Dialogs().back().text, "Something failed.");
  EXPECT_EQ(RevealTickCount, 1) << "the reveal timer ticked while the box was open";
}
