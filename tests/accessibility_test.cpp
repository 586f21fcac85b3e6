// What a screen reader is shown: the tree of the main window, its states through the window's
// life, and the changes reported while the user works.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility/accessible.h"
#include "platform/accessibility/accessible_listener.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "tests/main_form_test.h"

namespace {

// Tree() builds a fresh snapshot on each call, so a node found in it tells of the window only as
// it was then. With the 3 passed here a test below expects exactly three items under the list; the
// typing test, which looks up the selected row by its index, leaves the argument out.
class Accessibility : public TMainFormTest {
 protected:
  // Before this run the search field and the close button are expected not to show, and after it
  // they are, so a test that works with the controls calls it first.
  void Reveal() { app.Backend().RunFor(3000); }
  TAccessibleNode Tree() { return DescribeAccessible(*Form1, 3); }
};

// The states are checked by two masks: every bit of has must be set and every bit of hasNot clear.
// A bit in neither mask is not checked.
struct TExpectedNode {
  TAccessibleRole role;
  const char* name;
  uint32_t has;
  uint32_t hasNot;
  // Left empty, as for the two labels, the bounds are not compared.
  TRect bounds;  // within the window
};

const uint32_t kShown = asVisible | asShowing | asEnabled;

TEST_F(Accessibility, RevealedWindowShowsItsControlsWithRolesNamesAndStates) {
  Reveal();
  const TAccessibleNode tree = Tree();
  EXPECT_EQ(tree.role, TAccessibleRole::Frame);
  EXPECT_EQ(tree.name, "Onirka");
  EXPECT_EQ(tree.states & (asActive | asShowing), asActive | asShowing);

  const TExpectedNode expected[] = {
      {TAccessibleRole::Entry,
       "Szukaj:", kShown | asFocusable | asFocused | asEditable | asSingleLine, asReadOnly,
       Bounds(76, 54, 288, 19)},
      {TAccessibleRole::List, "Wyniki szukania:", kShown | asFocusable, asFocused,
       Bounds(17, 97, 129, 148)},
      {TAccessibleRole::Text, "Opis:", kShown | asFocusable | asReadOnly | asMultiLine,
       asEditable | asFocused, Bounds(150, 97, 213, 148)},
      {TAccessibleRole::PushButton, "Zamknij", kShown, asFocusable, Bounds(339, 33, 25, 19)},
      {TAccessibleRole::PushButton, "Minimalizuj", kShown, asFocusable, Bounds(311, 33, 25, 19)},
      {TAccessibleRole::Label, "Baza: 2831", kShown, asFocusable, {}},
      {TAccessibleRole::Label, "Szukaj:", kShown, asFocusable, {}},
  };
  // A missing control ends the whole test here, because the lines after it read through the
  // pointer.
  for (const TExpectedNode& e : expected) {
    SCOPED_TRACE(std::string(AccessibleRoleName(e.role)) + " " + e.name);
    const TAccessibleNode* node = tree.Find(e.role, e.name);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->states & e.has, e.has);
    EXPECT_EQ(node->states & e.hasNot, 0u);
    if (!e.bounds.IsEmpty()) {
      // Extents are moved by the frame's own corner, so the test does not depend on where the
      // window lies: with the frame at 100, 50 an entry at 176, 104 comes back to 76, 54.
      EXPECT_EQ(node->extents.Offset(-tree.extents.Left, -tree.extents.Top), e.bounds);
    }
  }
  // The marquee is a label with the whole credits line; panels and the picture are not there.
  int labels = 0;
  for (const TAccessibleNode& child : tree.children) {
    EXPECT_NE(child.role, TAccessibleRole::None);
    if (child.role == TAccessibleRole::Label && child.name.starts_with("Onirka – autorzy"))
      ++labels;
  }
  EXPECT_EQ(labels, 1);
  // The loop above has already required this list in the same tree, so the pointer needs no check
  // of its own.
  const TAccessibleNode* list = tree.Find(TAccessibleRole::List, "Wyniki szukania:");
  ASSERT_EQ(list->children.size(), 3u);
  EXPECT_EQ(list->children[0].role, TAccessibleRole::ListItem);
  EXPECT_EQ(list->children[0].name, "ABECADŁO");
}

TEST_F(Accessibility, ControlsHiddenBySplashAndClosingPauseAreNotShowing) {
  // A control that is not in the tree and one that is there without asShowing both count as not
  // showing. The tree is kept in a local because the node found points into it.
  auto showing = [this](TAccessibleRole role, const char* name) {
    const TAccessibleNode tree = Tree();
    const TAccessibleNode* node = tree.Find(role, name);
    return node != nullptr && (node->states & asShowing) != 0;
  };
  EXPECT_FALSE(showing(TAccessibleRole::Entry, "Szukaj:"));
  EXPECT_FALSE(showing(TAccessibleRole::PushButton, "Zamknij"));
  Reveal();
  EXPECT_TRUE(showing(TAccessibleRole::Entry, "Szukaj:"));
  ASSERT_TRUE(Form1->closeb->AccessibleAction());
  EXPECT_FALSE(showing(TAccessibleRole::Entry, "Szukaj:"));
  // A hidden button cannot be pressed, by the mouse or by a screen reader.
  EXPECT_FALSE(Form1->closeb->AccessibleAction());
  Send(TInputEvent::Deactivated);
  EXPECT_EQ(Tree().states & asActive, 0u);
}

class TRecorder : public TAccessibleListener {
 public:
  TRecorder() { AddAccessibleListener(this); }
  ~TRecorder() override { RemoveAccessibleListener(this); }
  void AccessibleChanged(TAccessible* object, TAccessibleEvent event) override {
    events.emplace_back(object, event);
  }
  void AccessibleDestroyed(TAccessible*) override {}
  bool Saw(TAccessible* control, TAccessibleEvent event) const {
    for (const auto& e : events) {
      if (e.first == control && e.second == event) return true;
    }
    return false;
  }
  std::vector<std::pair<TAccessible*, TAccessibleEvent>> events;
};

TEST_F(Accessibility, TypingReportsTheFieldTheSelectionAndTheDescription) {
  Reveal();
  TRecorder recorder;
  app.Backend().RunFor(10);  // the first look only takes note
  EXPECT_TRUE(recorder.events.empty());
  // Each letter is typed and then released, as on a keyboard. The cast works for capital letters
  // because their virtual key codes equal their character codes: 'K' is 75 as both.
  for (char c : std::string("KOT")) {
    TypeText(std::string(1, c));
    KeyEvent(TInputEvent::KeyUp, static_cast<uint16_t>(c));
  }
  EXPECT_TRUE(recorder.Saw(Form1->szuk, TAccessibleEvent::TextChanged));
  EXPECT_TRUE(recorder.Saw(Form1->szuk, TAccessibleEvent::CaretMoved));
  EXPECT_TRUE(recorder.Saw(Form1->szuklist, TAccessibleEvent::SelectionChanged));
  EXPECT_TRUE(recorder.Saw(Form1->wyn, TAccessibleEvent::TextChanged));
  EXPECT_FALSE(recorder.Saw(Form1->szuklist, TAccessibleEvent::TextChanged));
  EXPECT_EQ(Form1->wyn->AccessibleText().find('\r'), std::string::npos);

  const TAccessibleNode tree = DescribeAccessible(*Form1);
  const TAccessibleNode* list = tree.Find(TAccessibleRole::List, "Wyniki szukania:");
  ASSERT_NE(list, nullptr);
  const int selected = Form1->szuklist->ItemIndex();
  // Without a selection the index would be negative, and the cast to size_t below would turn it
  // into a huge one.
  ASSERT_GE(selected, 0);
  EXPECT_EQ(list->children[static_cast<size_t>(selected)].name, "KOT");
  EXPECT_NE(list->children[static_cast<size_t>(selected)].states & asSelected, 0u);

  // Cleared so that the focus events looked for next can come only from the Tab press.
  recorder.events.clear();
  Press(VK::Tab);
  EXPECT_TRUE(recorder.Saw(Form1->szuk, TAccessibleEvent::FocusChanged));
  EXPECT_TRUE(recorder.Saw(Form1->szuklist, TAccessibleEvent::FocusChanged));
}

// The field selects its text as the focus comes and lets it go as the focus leaves: the first is
// news, the second is not, or a screen reader says "unselected" as it names the next control.
TEST_F(Accessibility, TheFieldsSelectionGoingWithTheFocusIsNoNews) {
  Reveal();
  for (char c : std::string("KOT")) {
    TypeText(std::string(1, c));
    KeyEvent(TInputEvent::KeyUp, static_cast<uint16_t>(c));
  }
  Press(VK::Tab);
  TRecorder recorder;
  app.Backend().RunFor(10);
  Press(VK::Tab, ssShift);
  ASSERT_TRUE(Form1->szuk->Focused());
  ASSERT_EQ(Form1->szuk->SelLength(), 3);
  EXPECT_TRUE(recorder.Saw(Form1->szuk, TAccessibleEvent::TextSelectionChanged));
  recorder.events.clear();
  Press(VK::Tab);
  ASSERT_EQ(Form1->szuk->SelLength(), 0);
  EXPECT_TRUE(recorder.Saw(Form1->szuk, TAccessibleEvent::FocusChanged));
  EXPECT_FALSE(recorder.Saw(Form1->szuk, TAccessibleEvent::TextSelectionChanged));
  // Let go of while the field keeps the focus, it is news again.
  Press(VK::Tab, ssShift);
  recorder.events.clear();
  Press(VK::End);
  EXPECT_TRUE(recorder.Saw(Form1->szuk, TAccessibleEvent::TextSelectionChanged));
}

TEST_F(Accessibility, TabbingBackToTheFieldSearchesItsTextAgain) {
  Reveal();
  for (char c : std::string("KOT")) {
    TypeText(std::string(1, c));
    KeyEvent(TInputEvent::KeyUp, static_cast<uint16_t>(c));
  }
  const int found = Form1->szuklist->ItemIndex();
  Press(VK::Tab);
  ASSERT_TRUE(Form1->szuklist->Focused());
  Press(VK::Down);
  ASSERT_EQ(Form1->szuklist->ItemIndex(), found + 1);
  TRecorder recorder;
  Press(VK::Tab, ssShift);
  ASSERT_TRUE(Form1->szuk->Focused());
  EXPECT_EQ(Form1->szuklist->ItemIndex(), found) << "the Tab released in the field searched";
  EXPECT_EQ(Form1->wyn->Text().find("OPIS: KOT\r\n"), 0u);
  EXPECT_TRUE(recorder.Saw(Form1->wyn, TAccessibleEvent::TextChanged))
      << "a screen reader hears the description change back";
}

TEST_F(Accessibility, MarqueeTicksAreNotNews) {
  Reveal();
  TRecorder recorder;
  app.Backend().RunFor(10);
  app.Backend().RunFor(2000);
  EXPECT_TRUE(recorder.events.empty());
}

// A label that counts how often it is asked what it shows.
class TCountingLabel : public TLabel {
 public:
  using TLabel::TLabel;
  std::string AccessibleText() const override {
    ++asked;
    return TLabel::AccessibleText();
  }
  // Mutable because the counting happens in a const method.
  mutable int asked = 0;
};

TEST_F(Accessibility, OnlyWhatWasTouchedIsComparedAgain) {
  Reveal();
  auto* label = new TCountingLabel(Form1);
  label->SetParent(Form1->p1);
  label->SetCaption("raz");
  TRecorder recorder;
  app.Backend().RunFor(10);  // the first look takes note of everything
  const int noted = label->asked;
  // Proves that the label is looked at in the first place; with a count of zero the comparison
  // after the long run would hold without showing anything.
  ASSERT_GT(noted, 0);
  app.Backend().RunFor(2000);
  EXPECT_EQ(label->asked, noted) << "the marquee's ticks made the whole tree be compared";

  label->SetCaption("dwa");
  app.Backend().RunFor(10);
  EXPECT_TRUE(recorder.Saw(label, TAccessibleEvent::NameChanged));
  // Hiding the panel it lies in changes what it says without touching it.
  recorder.events.clear();
  Form1->p1->SetVisible(false);
  app.Backend().RunFor(10);
  EXPECT_TRUE(recorder.Saw(label, TAccessibleEvent::StatesChanged));
}

// The application's windows as a reader walks them: each box an alert beside the main window,
// and what it says of itself (which has the keyboard) right while boxes cover each other.
struct TWindowsSeen {
  std::vector<TAccessibleRole> roles;
  std::vector<uint32_t> states;        // of each window
  std::vector<uint32_t> buttonStates;  // of each box's button
  std::vector<std::string> messages;   // of each box (UTF-8)
};

TWindowsSeen SeeWindows() {
  TWindowsSeen seen;
  const TAccessibleNode top = DescribeAccessible(Application);
  for (const TAccessibleNode& window : top.children) {
    seen.roles.push_back(window.role);
    seen.states.push_back(window.states);
    if (window.role != TAccessibleRole::Alert) continue;
    if (const TAccessibleNode* button = window.Find(TAccessibleRole::PushButton, "OK"))
      seen.buttonStates.push_back(button->states);
    for (const TAccessibleNode& part : window.children) {
      if (part.role == TAccessibleRole::Label) seen.messages.push_back(part.name);
    }
  }
  return seen;
}

// The box's OK button, as a screen reader would press it.
bool PressOk(size_t window) {
  const std::vector<TAccessible*> windows = Application.AccessibleChildren();
  if (window >= windows.size()) return false;
  for (TAccessible* part : windows[window]->AccessibleChildren()) {
    if (part->AccessibleRole() == TAccessibleRole::PushButton) return part->AccessibleAction();
  }
  return false;
}

TEST_F(Accessibility, BoxesAreWindowsOfTheApplicationAndTheTopOneHasTheKeyboard) {
  Reveal();
  app.Backend().SetDialogLifetime(100000);
  using R = TAccessibleRole;
  TWindowsSeen inFirst, inSecond, backInFirst;
  bool pressed = false;
  TOnceInTheLoop first([&] {
    inFirst = SeeWindows();
    TOnceInTheLoop second([&] {
      inSecond = SeeWindows();
      pressed = PressOk(2);
    });
    Application.ShowException("Cannot focus a disabled or invisible window");
    backInFirst = SeeWindows();
    PressOk(1);
  });
  Application.ShowException("Cannot create file /nowhere/indata.tmp");

  EXPECT_EQ(inFirst.roles, (std::vector<R>{R::Frame, R::Alert}));
  EXPECT_EQ(inFirst.messages, std::vector<std::string>{"Cannot create file /nowhere/indata.tmp."});
  ASSERT_EQ(inFirst.buttonStates.size(), 1u);
  EXPECT_NE(inFirst.states[1] & asActive, 0u);
  EXPECT_NE(inFirst.buttonStates[0] & asFocused, 0u);

  // The second covers the first, which waits under it without the keyboard.
  EXPECT_EQ(inSecond.roles, (std::vector<R>{R::Frame, R::Alert, R::Alert}));
  ASSERT_EQ(inSecond.buttonStates.size(), 2u);
  EXPECT_EQ(inSecond.states[1] & asActive, 0u);
  EXPECT_EQ(inSecond.buttonStates[0] & asFocused, 0u);
  EXPECT_NE(inSecond.states[2] & asActive, 0u);
  EXPECT_NE(inSecond.buttonStates[1] & asFocused, 0u);
  EXPECT_TRUE(pressed);

  // Its button closed it: the first has the keyboard back.
  EXPECT_EQ(backInFirst.roles, (std::vector<R>{R::Frame, R::Alert}));
  ASSERT_EQ(backInFirst.buttonStates.size(), 1u);
  EXPECT_NE(backInFirst.states[1] & asActive, 0u);
  EXPECT_NE(backInFirst.buttonStates[0] & asFocused, 0u);

  EXPECT_EQ(SeeWindows().roles, std::vector<R>{R::Frame});
  EXPECT_FALSE(PressOk(1)) << "a closed box is still in the tree";
}

}  // namespace
