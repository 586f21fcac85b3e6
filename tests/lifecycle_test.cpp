// The window's life: the splash, the reveal on the third tick, "X" and its two-second pause, the
// close path from every state, minimising, and dragging.

#include <gtest/gtest.h>

#include <array>

#include "tests/main_form_test.h"

namespace {

// Drives the real main form through its whole life on a virtual clock, where RunFor advances
// milliseconds and delivers whatever falls due. Every test begins in the splash with all ten
// controls hidden; Timer1 ticks each second and the third tick reveals them, while "X" hides them
// again and starts Timer2 for the two-second pause. Tests compare the visibility of all ten at
// once and read Application.Terminated() to see whether the program has ended. A test that
// restarts the program must refresh the form pointer, as SetUp does.
class Lifecycle : public TMainFormTest {
 protected:
  void SetUp() override {
    TMainFormTest::SetUp();
    // Taken only after the base SetUp, because that is where CreateForm fills Form1.
    form = Form1;
  }
  std::array<bool, 10> Shown() const {
    std::array<bool, 10> shown{};
    const TControl* controls[] = {form->p1, form->p2, form->p3,   form->p4,    form->p5,
                                  form->p6, form->p7, form->szuk, form->minim, form->closeb};
    for (int i = 0; i < 10; ++i) shown[static_cast<size_t>(i)] = controls[i]->Visible();
    return shown;
  }
  // The point lies inside closeb, which covers x 339 to 363 and y 33 to 51. It hits the button
  // only once the reveal has made it visible.
  void ClickX() { Click(350, 40); }

  TForm1* form = nullptr;
  const std::array<bool, 10> kNone{};
  const std::array<bool, 10> kAll{true, true, true, true, true, true, true, true, true, true};
};

}  // namespace

TEST_F(Lifecycle, RevealComesWithTheThirdTickAndStopsTheTimer) {
  // Ticks fall at 1000 and 2000, so one millisecond short of 3000 the count is still 2.
  app.Backend().RunFor(2999);
  EXPECT_EQ(RevealTickCount, 2);
  EXPECT_EQ(Shown(), kNone);
  app.Backend().RunFor(1);
  EXPECT_EQ(RevealTickCount, 3);
  EXPECT_EQ(Shown(), kAll);
  EXPECT_EQ(form->ActiveControl(), form->szuk);
  EXPECT_FALSE(form->Timer1->Enabled());
  app.Backend().RunFor(5000);
  EXPECT_EQ(RevealTickCount, 3) << "no fourth tick";
}

TEST_F(Lifecycle, LateTicksDelayTheRevealButNeverHurryIt) {
  app.Backend().RunFor(500);
  app.Backend().Busy(2000);  // busy from 500 to 2500: ticks due at 1000 and 2000 collapse
  // Delivers the one collapsed tick without moving the clock on from 2500.
  app.Backend().RunFor(0);
  EXPECT_EQ(RevealTickCount, 1);
  // The clock reaches 3499. A count of 2 means the next tick kept to the original grid, at 3000; a
  // timer restarted by the late tick would not fire before 3500.
  app.Backend().RunFor(999);
  EXPECT_EQ(RevealTickCount, 2);
  app.Backend().RunFor(1000);
  EXPECT_EQ(RevealTickCount, 3);
  EXPECT_EQ(Shown(), kAll);
}

TEST_F(Lifecycle, KeysDoNothingDuringTheSplash) {
  for (uint16_t key : {uint16_t{'A'}, VK::Return, VK::Tab, VK::Down}) Press(key);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_EQ(form->szuk->Text(), "");
  EXPECT_FALSE(Application.Terminated());
}

TEST_F(Lifecycle, CloseButtonHidesEverythingThenClosesTwoSecondsLater) {
  app.Backend().RunFor(3000);
  ClickX();
  EXPECT_EQ(Shown(), kNone);
  EXPECT_EQ(form->ActiveControl(), nullptr) << "the focus went back to the form";
  EXPECT_TRUE(form->Timer2->Enabled());
  // The lists live on through the pause and go only when the form closes, so the null checks below
  // have something to prove.
  ASSERT_NE(Form1->KeywordList, nullptr);
  Press('A');
  EXPECT_EQ(form->szuk->Text(), "") << "keys do nothing while closing";
  app.Backend().RunFor(1999);
  EXPECT_FALSE(Application.Terminated());
  app.Backend().RunFor(1);
  EXPECT_TRUE(Application.Terminated());
  EXPECT_EQ(Form1->KeywordList, nullptr);
  EXPECT_EQ(Form1->DescriptionList, nullptr);
}

TEST_F(Lifecycle, CloseRequestEndsAtOnceInEveryState) {
  // State 0 is the splash, 1 the revealed window, 2 the pause after "X".
  for (int state = 0; state < 3; ++state) {
    SCOPED_TRACE(state);
    if (state > 0) {
      // The previous round ended the program, so TearDown finalises it before SetUp starts a new
      // one and points form at the new Form1.
      TearDown();
      SetUp();
    }
    if (state >= 1) app.Backend().RunFor(3000);
    if (state == 2) ClickX();
    // True only in state 1, which is therefore the round that would notice controls being hidden.
    const bool shownBefore = form->p1->Visible();
    Send(TInputEvent::CloseRequest);
    EXPECT_TRUE(Application.Terminated());
    EXPECT_EQ(Form1->KeywordList, nullptr);
    EXPECT_EQ(form->p1->Visible(), shownBefore) << "nothing is hidden on the way out";
  }
}

TEST_F(Lifecycle, NothingReachesTheListsAfterTheyAreReleased) {
  app.Backend().RunFor(3000);
  // Gives the key and the click below a selected row to look up, at a time when the lists are
  // already gone.
  form->szuklist->SetItemIndex(5);
  Send(TInputEvent::CloseRequest);
  ASSERT_TRUE(Application.Terminated());
  // What may still arrive before the loop ends: a key release, a list click, a second close.
  Press(VK::Return);
  form->szuklistClick(form->szuklist);
  // Inside szuklist, whose top-left corner is at (17, 97) in the window.
  Send(TInputEvent::MouseDown, 50, 110);
  Send(TInputEvent::CloseRequest);
  form->Close();
  EXPECT_EQ(Form1->KeywordList, nullptr);
  // An exception raised by a handler would have shown up here as an error box.
  EXPECT_TRUE(app.Backend().Dialogs().empty());
}

TEST_F(Lifecycle, MinimisingStopsNoTimer) {
  app.Backend().RunFor(3000);
  Send(TInputEvent::MouseMove, 320, 40);
  Send(TInputEvent::MouseDown, 320, 40);
  Send(TInputEvent::MouseUp, 320, 40);
  EXPECT_TRUE(app.Backend().MainWindow()->minimized);
  EXPECT_TRUE(Application.Minimized());
  Application.Restore();
  app.Backend().RunFor(0);
  EXPECT_FALSE(Application.Minimized());
  EXPECT_EQ(form->ActiveControl(), form->szuk) << "the focus comes back where it was";
  ClickX();
  // Minimised within the pause, with Timer2 already running.
  Application.Minimize();
  app.Backend().RunFor(2000);
  EXPECT_TRUE(Application.Terminated()) << "the exit falls due while minimised all the same";
}

TEST_F(Lifecycle, RevealWhileMinimisedBeforeTheFirstShowingStillCompletes) {
  TearDown();
  ResetProgramState();
  // TearDown finalises only a terminated program, and this one is still running, so the old form
  // has to be ended explicitly.
  Application.Finalize();
  Application.CreateForm(Form1);
  form = Form1;
  // Never shown: the third tick cannot give the field the focus.
  app.Backend().RunFor(3000);
  ASSERT_EQ(app.Backend().Dialogs().size(), 1u);
  EXPECT_EQ(app.Backend().Dialogs()[0].text, "Cannot focus a disabled or invisible window.");
  EXPECT_EQ(Shown(), kAll);
  // The failed focus leaves the controls shown and the timer stopped, so both must be done before
  // the reveal asks for the focus.
  EXPECT_FALSE(form->Timer1->Enabled());
}

TEST_F(Lifecycle, RefusedExitTimerLeavesTheWindowClosing) {
  app.Backend().RunFor(3000);
  // Set after the reveal, so that Timer1 has had its timer and only Timer2 is refused.
  app.Backend().SetTimerLimit(0);
  ClickX();
  ASSERT_FALSE(app.Backend().Dialogs().empty());
  EXPECT_EQ(app.Backend().Dialogs().back().text, "Not enough timers available.");
  EXPECT_EQ(Shown(), kNone);
  app.Backend().RunFor(5000);
  EXPECT_FALSE(Application.Terminated());
  // With no exit timer running, a close request is what still ends the program.
  Send(TInputEvent::CloseRequest);
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(Lifecycle, DraggingThePictureMovesTheWindowByThePointersMovement) {
  const TPoint start = app.Backend().MainWindow()->position;
  Send(TInputEvent::MouseDown, 100, 200);
  Send(TInputEvent::MouseMove, 130, 190, mbLeft, ssLeft);
  EXPECT_EQ(app.Backend().MainWindow()->position, (TPoint{start.X + 30, start.Y - 10}));
  // Outside the window (co-ordinates beyond the client area) the capture keeps the drag going.
  Send(TInputEvent::MouseMove, 500, -40, mbLeft, ssLeft);
  // Pointer co-ordinates are relative to the window, which has already moved by 30. Each move adds
  // the distance from DragOrigin, here 500 - 100 = 400.
  EXPECT_EQ(form->Left(), start.X + 30 + 400);
  Send(TInputEvent::MouseUp, 500, -40);
  EXPECT_FALSE(DragActive);
  Send(TInputEvent::MouseMove, 10, 10);
  EXPECT_EQ(form->Left(), start.X + 430) << "no drag after the release";
}

TEST_F(Lifecycle, TheTitleBarDragsOnlyAfterTheReveal) {
  // During the splash the title bar's place is picture.
  Send(TInputEvent::MouseDown, 150, 40);
  EXPECT_EQ(DragOrigin, (TPoint{150, 40}));
  Send(TInputEvent::MouseUp, 150, 40);
  app.Backend().RunFor(3000);
  const TPoint start = app.Backend().MainWindow()->position;
  Send(TInputEvent::MouseDown, 150, 40);  // on Panel2, beside the title
  EXPECT_TRUE(DragActive);
  // Panel2 sits at (1, 1) inside p1, which is at (16, 33), so its corner is at (17, 34) in the
  // window.
  EXPECT_EQ(DragOrigin, (TPoint{150 - 17, 40 - 34})) << "measured in the panel";
  Send(TInputEvent::MouseMove, 160, 45, mbLeft, ssLeft);
  EXPECT_EQ(app.Backend().MainWindow()->position, (TPoint{start.X + 10, start.Y + 5}));
  Send(TInputEvent::MouseUp, 160, 45);
  Send(TInputEvent::MouseDown, 25, 40);  // on the title itself
  EXPECT_EQ(DragOrigin, (TPoint{25 - 19, 40 - 34})) << "measured in the label";
  Send(TInputEvent::MouseUp, 25, 40);
}

TEST_F(Lifecycle, AMoveWithNoButtonHeldEndsALostDrag) {
  // A right-button press on the picture and its release somewhere we never saw.
  Send(TInputEvent::MouseDown, 100, 100, mbRight);
  EXPECT_TRUE(DragActive);
  const TPoint start = app.Backend().MainWindow()->position;
  // The empty shift state says that no button is down, so the drag ends and the window stays where
  // it was.
  Send(TInputEvent::MouseMove, 140, 120, mbLeft, 0);
  EXPECT_FALSE(DragActive);
  EXPECT_EQ(app.Backend().MainWindow()->position, start);
}

TEST_F(Lifecycle, ASessionEndLeavesTheLoopWithoutTheClosePath) {
  app.Backend().RunFor(3000);
  TInputEvent quit;
  quit.kind = TInputEvent::Quit;
  app.Backend().Post(quit);
  app.Backend().RunFor(0);
  EXPECT_TRUE(Application.Terminated());
  // The lists are released on the close path, which Quit bypasses, so they are still there.
  EXPECT_NE(Form1->KeywordList, nullptr) << "FormClose does not run";
  EXPECT_TRUE(form->p1->Visible());
}
