// The search field as a standard single-line edit: keys, mouse, clipboard and undo, each case
// a starting text and selection, what the user does, and the text, caret and selection after.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/core/cp1250.h"
#include "platform/graphics/font_engine.h"
#include "platform/ui/popup_menu.h"
#include "tests/main_form_test.h"

namespace {

// One thing the user does: a key pressed and released (with its modifiers), or text typed.
struct TStep {
  uint16_t key = 0;
  TShiftState shift = 0;
  // When this is not empty it decides the step, and the key and its modifiers are ignored.
  std::string typed;  // UTF-8
};
// Letter keys are given as capitals, as in K('A', kCtrl), because the virtual-key code of a letter
// is its capital's character code.
TStep K(uint16_t key, TShiftState shift = 0) {
  return {key, shift, {}};
}
TStep T(const std::string& utf8) {
  return {0, 0, utf8};
}

// The table fills this by position, so a field added or moved in the middle shifts the values of
// the rows.
struct TEditCase {
  const char* name;
  std::string text;  // UTF-8, as the field shows it
  int anchor;
  int caret;
  std::vector<TStep> steps;
  std::string clipboardBefore;
  std::string expectText;
  int expectAnchor;
  int expectCaret;
  // Empty means the clipboard is not checked, which differs from expecting an empty one. The copy
  // without a selection has to name "old" here to prove that the clipboard was left alone.
  std::optional<std::string> expectClipboard;
};

// Drives the real form: keys and mouse events go in through the window, and the outcome is read
// back from the search field. The menu tests further down build on the same helpers.
class FlatEdit : public TMainFormTest {
 protected:
  void SetUp() override {
    TMainFormTest::SetUp();
    app.Backend().RunFor(3000);
    // Keys go to the focused control, so without the focus here the tests would type elsewhere. A
    // fatal failure in SetUp keeps GoogleTest from running the test body.
    ASSERT_EQ(Form1->ActiveControl(), Form1->szuk);
  }
  // A text set by the program, so nothing of an earlier case is left to undo.
  void Start(const std::string& utf8, int anchor, int caret) {
    // Emptied first, so that the next call brings a changed text even when the field already shows
    // the wanted one.
    Form1->szuk->SetText("");
    Form1->szuk->SetText(Utf8ToCp1250(utf8));
    // Comes after the text, because setting a text drops the selection.
    Form1->szuk->SetSelection(anchor, caret);
    app.Backend().RunFor(0);
  }
  void Do(const TStep& step) {
    if (step.typed.empty()) {
      Press(step.key, step.shift);
    } else {
      TypeText(step.typed);
    }
  }
  // The field holds CP1250 while the expectations are UTF-8 literals.
  std::string Text() { return Cp1250ToUtf8(Form1->szuk->Text()); }
  // The x of the left edge of character `index` of the field's text, on the window.
  int XOf(int index) {
    // Measures with the field's own font, starting 4 pixels in from its left edge, where the text
    // begins. It holds only while the text is not scrolled sideways. An index equal to the length
    // gives the right end of the text; a larger one makes substr throw.
    TFontFace& face = TFontFace::For(Form1->szuk->Font());
    return Form1->szuk->Left() + 4 + face.TextWidth(Form1->szuk->Text().substr(0, index));
  }
  // Just inside that character: a click there puts the caret before it.
  int XInside(int index) { return XOf(index) + 1; }
  int FieldY() { return Form1->szuk->Top() + Form1->szuk->Height() / 2; }
};

constexpr TShiftState kCtrl = ssCtrl;
constexpr TShiftState kShift = ssShift;

// The rows are built on the first call and shared by reference from then on.
const std::vector<TEditCase>& EditCases() {
  // Rows that look alike differ in one rule. Plain Delete at 1 in "ALA" takes the 'L', but
  // Shift+Delete is a cut and does nothing without a selection. Cutting 4..7 of "ALA MA KOTA" puts
  // "MA " on the clipboard, blank included. Pasting "pies\r\nkot" inserts "PIES" and leaves both
  // lines on the clipboard in lower case.
  static const std::vector<TEditCase> cases = {
      // Caret movement.
      {"left", "ALA MA KOTA", 11, 11, {K(VK::Left)}, "", "ALA MA KOTA", 10, 10, {}},
      {"right stops at the end", "ALA", 3, 3, {K(VK::Right)}, "", "ALA", 3, 3, {}},
      {"left stops at the start", "ALA", 0, 0, {K(VK::Left)}, "", "ALA", 0, 0, {}},
      {"home and end", "ALA MA KOTA", 5, 5, {K(VK::Home)}, "", "ALA MA KOTA", 0, 0, {}},
      {"end", "ALA MA KOTA", 5, 5, {K(VK::End)}, "", "ALA MA KOTA", 11, 11, {}},
      {"ctrl+left by words",
       "ALA MA KOTA",
       11,
       11,
       {K(VK::Left, kCtrl), K(VK::Left, kCtrl)},
       "",
       "ALA MA KOTA",
       4,
       4,
       {}},
      {"ctrl+right to the next word's start",
       "ALA MA KOTA",
       0,
       0,
       {K(VK::Right, kCtrl), K(VK::Right, kCtrl), K(VK::Right, kCtrl)},
       "",
       "ALA MA KOTA",
       11,
       11,
       {}},
      {"punctuation is a word of its own",
       "KOT, PIES",
       9,
       9,
       {K(VK::Left, kCtrl), K(VK::Left, kCtrl)},
       "",
       "KOT, PIES",
       3,
       3,
       {}},
      {"polish letters are word characters",
       "ŻÓŁW MA",
       0,
       0,
       {K(VK::Right, kCtrl)},
       "",
       "ŻÓŁW MA",
       5,
       5,
       {}},
      {"left collapses a selection to its start",
       "ALA MA KOTA",
       6,
       4,
       {K(VK::Left)},
       "",
       "ALA MA KOTA",
       4,
       4,
       {}},
      {"right collapses a selection to its end",
       "ALA MA KOTA",
       6,
       4,
       {K(VK::Right)},
       "",
       "ALA MA KOTA",
       6,
       6,
       {}},
      // Selection with the keys.
      {"shift+left extends",
       "ALA MA KOTA",
       11,
       11,
       {K(VK::Left, kShift), K(VK::Left, kShift)},
       "",
       "ALA MA KOTA",
       11,
       9,
       {}},
      {"shift+ctrl+left selects a word",
       "ALA MA KOTA",
       11,
       11,
       {K(VK::Left, kShift | kCtrl)},
       "",
       "ALA MA KOTA",
       11,
       7,
       {}},
      {"shift+home from the middle",
       "ALA MA KOTA",
       4,
       4,
       {K(VK::Home, kShift)},
       "",
       "ALA MA KOTA",
       4,
       0,
       {}},
      {"shift+end keeps the anchor",
       "ALA MA KOTA",
       0,
       4,
       {K(VK::End, kShift)},
       "",
       "ALA MA KOTA",
       0,
       11,
       {}},
      {"ctrl+a", "ALA MA KOTA", 5, 5, {K('A', kCtrl)}, "", "ALA MA KOTA", 0, 11, {}},
      // Deleting.
      {"delete takes the selection",
       "ALA MA KOTA",
       4,
       7,
       {K(VK::Delete)},
       "",
       "ALA KOTA",
       4,
       4,
       {}},
      {"backspace takes the selection",
       "ALA MA KOTA",
       7,
       4,
       {K(VK::Back)},
       "",
       "ALA KOTA",
       4,
       4,
       {}},
      {"backspace at the start does nothing", "ALA", 0, 0, {K(VK::Back)}, "", "ALA", 0, 0, {}},
      {"delete at the end does nothing", "ALA", 3, 3, {K(VK::Delete)}, "", "ALA", 3, 3, {}},
      {"delete takes the next character", "ALA", 1, 1, {K(VK::Delete)}, "", "AA", 1, 1, {}},
      // Typing.
      {"typing replaces the selection in capitals",
       "ALA MA KOTA",
       4,
       6,
       {T("nie")},
       "",
       "ALA NIE KOTA",
       7,
       7,
       {}},
      {"polish letters become capitals", "", 0, 0, {T("żółw")}, "", "ŻÓŁW", 4, 4, {}},
      {"typing inserts at the caret", "KT", 1, 1, {T("o")}, "", "KOT", 2, 2, {}},
      // The clipboard.
      {"ctrl+c copies the selection",
       "ALA MA KOTA",
       4,
       6,
       {K('C', kCtrl)},
       "old",
       "ALA MA KOTA",
       4,
       6,
       "MA"},
      {"ctrl+insert copies",
       "ALA MA KOTA",
       6,
       4,
       {K(VK::Insert, kCtrl)},
       "old",
       "ALA MA KOTA",
       6,
       4,
       "MA"},
      {"copy without a selection keeps the clipboard",
       "ALA",
       1,
       1,
       {K('C', kCtrl)},
       "old",
       "ALA",
       1,
       1,
       "old"},
      {"ctrl+x cuts", "ALA MA KOTA", 4, 7, {K('X', kCtrl)}, "old", "ALA KOTA", 4, 4, "MA "},
      {"shift+delete cuts",
       "ALA MA KOTA",
       0,
       4,
       {K(VK::Delete, kShift)},
       "old",
       "MA KOTA",
       0,
       0,
       "ALA "},
      {"shift+delete without a selection deletes nothing",
       "ALA",
       1,
       1,
       {K(VK::Delete, kShift)},
       "old",
       "ALA",
       1,
       1,
       "old"},
      {"ctrl+v pastes the first line over the selection in capitals",
       "ALA MA KOTA",
       4,
       6,
       {K('V', kCtrl)},
       "pies\r\nkot",
       "ALA PIES KOTA",
       8,
       8,
       "pies\r\nkot"},
      {"shift+insert pastes", "KOT", 3, 3, {K(VK::Insert, kShift)}, "ek", "KOTEK", 5, 5, {}},
      {"a paste leaves tabs out", "", 0, 0, {K('V', kCtrl)}, "a\tb", "AB", 2, 2, {}},
      {"an empty first line pastes nothing",
       "KOT",
       0,
       3,
       {K('V', kCtrl)},
       "\nkot",
       "KOT",
       0,
       3,
       {}},
      // Undo: one level, and a second undo redoes.
      {"ctrl+z undoes a run of typing",
       "ALA",
       3,
       3,
       {T("k"), T("o"), T("t"), K('Z', kCtrl)},
       "",
       "ALA",
       3,
       3,
       {}},
      {"a second ctrl+z redoes",
       "ALA",
       3,
       3,
       {T("k"), K('Z', kCtrl), K('Z', kCtrl)},
       "",
       "ALAK",
       4,
       4,
       {}},
      {"undo brings a cut selection back",
       "ALA MA KOTA",
       4,
       7,
       {K('X', kCtrl), K('Z', kCtrl)},
       "",
       "ALA MA KOTA",
       4,
       7,
       {}},
      {"a run of backspaces undoes as one",
       "ALA",
       3,
       3,
       {K(VK::Back), K(VK::Back), K('Z', kCtrl)},
       "",
       "ALA",
       3,
       3,
       {}},
      {"only the last change undoes",
       "AL",
       2,
       2,
       {T("a"), K(VK::Back), K('Z', kCtrl)},
       "",
       "ALA",
       3,
       3,
       {}},
      {"moving the caret ends a run of typing",
       "",
       0,
       0,
       {T("k"), T("t"), K(VK::Left), T("o"), K('Z', kCtrl)},
       "",
       "KT",
       1,
       1,
       {}},
      {"undo of a paste", "KOT", 3, 3, {K('V', kCtrl), K('Z', kCtrl)}, "ek", "KOT", 3, 3, {}},
      {"ctrl+backspace deletes back to the word's start",
       "ALA MA KOTA",
       9,
       9,
       {K(VK::Back, kCtrl)},
       "",
       "ALA MA TA",
       7,
       7,
       {}},
      {"ctrl+backspace after blanks takes them and the word before",
       "ALA MA ",
       7,
       7,
       {K(VK::Back, kCtrl)},
       "",
       "ALA ",
       4,
       4,
       {}},
      {"ctrl+delete deletes to the next word's start",
       "ALA MA KOTA",
       4,
       4,
       {K(VK::Delete, kCtrl)},
       "",
       "ALA KOTA",
       4,
       4,
       {}},
      {"ctrl+backspace over a selection deletes only it",
       "ALA MA KOTA",
       4,
       6,
       {K(VK::Back, kCtrl)},
       "",
       "ALA  KOTA",
       4,
       4,
       {}},
      {"a deleted word comes back with ctrl+z",
       "ALA MA KOTA",
       11,
       11,
       {K(VK::Back, kCtrl), K('Z', kCtrl)},
       "",
       "ALA MA KOTA",
       11,
       11,
       {}},
      {"nothing to undo", "KOT", 1, 1, {K('Z', kCtrl)}, "", "KOT", 1, 1, {}},
  };
  return cases;
}

}  // namespace

// The rows share one form, so text, selection, undo and clipboard have to be reset before the
// steps of each. The checks are not fatal, so one wrong row does not hide those after it.
TEST_F(FlatEdit, EditOperations) {
  for (const TEditCase& c : EditCases()) {
    SCOPED_TRACE(c.name);
    Start(c.text, c.anchor, c.caret);
    app.Backend().SetClipboardText(Utf8ToCp1250(c.clipboardBefore));
    for (const TStep& step : c.steps) Do(step);
    EXPECT_EQ(Text(), c.expectText);
    EXPECT_EQ(Form1->szuk->AnchorPos(), c.expectAnchor);
    EXPECT_EQ(Form1->szuk->CaretPos(), c.expectCaret);
    if (c.expectClipboard) {
      EXPECT_EQ(Cp1250ToUtf8(app.Backend().ClipboardText()), *c.expectClipboard);
    }
  }
}

// Typing first leaves something that could be undone. If it outlived SetText, Ctrl+Z would replace
// "PIES" with an older text.
TEST_F(FlatEdit, ProgramSetTextLeavesNothingToUndo) {
  TypeText("kot");
  Form1->szuk->SetText("PIES");
  Press('Z', ssCtrl);
  EXPECT_EQ(Text(), "PIES");
}

// Clicks in quick succession on the same spot add up: one places the caret, two select a word or a
// run of blanks, three select everything, and the fourth counts as a first again. A pause of 600
// ms or a click elsewhere starts the count anew.
TEST_F(FlatEdit, MouseSelection) {
  struct TMouseCase {
    const char* name;
    std::vector<int> clickAt;  // character indices clicked, in order, quickly
    int pauseMs;               // between the clicks
    TShiftState lastShift;     // held for the last click
    int expectAnchor;
    int expectCaret;
  };
  // In "ALA MA KOTA" index 5 is the 'A' of "MA", so a double click there gives 4..6, and index 3
  // is the blank, which gives 3..4. The last row repeats the clicks of the one before it, slower
  // and with Shift, so that 8..8 becomes 1..8.
  const std::vector<TMouseCase> cases = {
      {"a click places the caret", {5}, 0, 0, 5, 5},
      {"a double click selects the word", {5, 5}, 0, 0, 4, 6},
      {"a double click on a blank selects the blanks", {3, 3}, 0, 0, 3, 4},
      {"a triple click selects everything", {5, 5, 5}, 0, 0, 0, 11},
      {"a fourth click starts again", {5, 5, 5, 5}, 0, 0, 5, 5},
      {"slow clicks are single clicks", {5, 5}, 600, 0, 5, 5},
      {"clicks apart are single clicks", {1, 8}, 0, 0, 8, 8},
      {"shift+click extends from the caret", {1, 8}, 600, ssShift, 1, 8},
  };
  for (const TMouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start("ALA MA KOTA", 0, 0);
    app.Backend().RunFor(1000);  // no click before this case counts
    for (size_t i = 0; i < c.clickAt.size(); ++i) {
      if (i > 0) app.Backend().RunFor(c.pauseMs);
      // Shift is held for the last click alone, because the first one has to set the anchor that
      // the shifted click extends from.
      const TShiftState shift = i + 1 == c.clickAt.size() ? c.lastShift : 0;
      const int x = XInside(c.clickAt[i]);
      // A press reports its own button among the held ones; the release no longer does.
      Send(TInputEvent::MouseDown, x, FieldY(), mbLeft, shift | ssLeft);
      Send(TInputEvent::MouseUp, x, FieldY(), mbLeft, shift);
    }
    EXPECT_EQ(Form1->szuk->AnchorPos(), c.expectAnchor);
    EXPECT_EQ(Form1->szuk->CaretPos(), c.expectCaret);
  }
}

// Presses on the left edge of 'M' at 4 and moves to the right edge of "MA" at 6. The first check
// comes before the button is released, so the selection has to follow the pointer during the drag.
TEST_F(FlatEdit, DraggingSelectsAndOffersTheSelection) {
  Start("ALA MA KOTA", 0, 0);
  // A known old value shows whether the selection was really offered.
  app.Backend().SetPrimarySelectionText("old");
  Send(TInputEvent::MouseDown, XOf(4), FieldY());
  Send(TInputEvent::MouseMove, XOf(6), FieldY(), mbLeft, ssLeft);
  EXPECT_EQ(Form1->szuk->SelText(), "MA");
  Send(TInputEvent::MouseMove, XOf(11) + 20, FieldY(), mbLeft, ssLeft);
  Send(TInputEvent::MouseUp, XOf(11) + 20, FieldY());
  EXPECT_EQ(Form1->szuk->SelText(), "MA KOTA") << "past the end takes the rest";
  EXPECT_EQ(app.Backend().PrimarySelectionText(), "MA KOTA");
  // The anchor is still at 4 from the drag, so moving the caret to 0 selects "ALA " and drops "MA
  // KOTA".
  Press(VK::Home, ssShift);
  EXPECT_EQ(app.Backend().PrimarySelectionText(), "ALA ") << "a selection by keys is offered too";
}

TEST_F(FlatEdit, TheCaretStaysInViewOfALongText) {
  // Dots for most of its length, wide letters at its end: what shows at the field's right end
  // tells which part of the text is in view.
  Start(std::string(120, '.') + "WWW", 0, 0);
  const TRect field = Form1->szuk->BoundsRect();
  // Counts light pixels in a strip near the right edge, kept clear of the field's frame. The test
  // looks at the lowest byte, the blue channel, and its threshold of 0xA0 lies above the 0x80 of
  // the focused field's grey fill, so the fill does not count.
  auto lightAtTheRightEnd = [&] {
    int n = 0;
    for (int x = field.Right - 30; x < field.Right - 6; ++x) {
      for (int y = field.Top + 4; y < field.Bottom - 4; ++y) n += (Pixel(x, y) & 0xFF) > 0xA0;
    }
    return n;
  };
  const int atHome = lightAtTheRightEnd();
  Press(VK::End);
  const int atEnd = lightAtTheRightEnd();
  // Compares against the dots with a factor of two instead of a fixed number, so the check does
  // not hang on the exact shapes of the font.
  EXPECT_GT(atEnd, 2 * atHome) << "End scrolls the last letters into view";
  Press(VK::Home);
  // The counts can be equal because the caret is at the left end both times, away from the strip.
  EXPECT_EQ(lightAtTheRightEnd(), atHome) << "Home scrolls back";
}

TEST_F(FlatEdit, TheSelectionShowsInTheHighlightColours) {
  Start("ALA MA KOTA", 4, 6);
  const TPixel highlight = ColorToPixel(clHighlight);
  const TRect field = Form1->szuk->BoundsRect();
  // Counts exact matches of the highlight colour between two x positions, leaving out 3 pixels at
  // the top and at the bottom, which is why the area below uses the height less 6.
  auto highlighted = [&](int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) {
      for (int y = field.Top + 3; y < field.Bottom - 3; ++y) n += Pixel(x, y) == highlight;
    }
    return n;
  };
  const int area = (XOf(6) - XOf(4)) * (field.Height() - 6);
  // Letters cover part of the highlight with other colours, so more than half of the area is
  // enough here. Outside the selection not one pixel may match.
  EXPECT_GT(highlighted(XOf(4), XOf(6)), area / 2) << "behind the selected characters";
  EXPECT_EQ(highlighted(XOf(0), XOf(4)), 0);
  EXPECT_EQ(highlighted(XOf(6), XOf(11)), 0);
}

// --- The field's context menu ------------------------------------------------------------------

namespace {

// Row numbers in the menu. 1 and 6 are missing because separators stand there; they count as rows
// too. The values have to follow the order of the captions checked in the first menu test.
enum TMenuRow { kUndo = 0, kCut = 2, kCopy = 3, kPaste = 4, kDelete = 5, kSelectAll = 7 };

class FieldMenu : public FlatEdit {
 protected:
  TPopupMenu& Menu() { return Form1->szuk->ContextMenu(); }
  void RightClick(int x, int y) {
    Send(TInputEvent::MouseMove, x, y);
    Send(TInputEvent::MouseDown, x, y, mbRight, ssRight);
    Send(TInputEvent::MouseUp, x, y, mbRight);
  }
  // ItemRect is relative to the menu, while mouse events take window positions, so the menu's own
  // corner is added. That makes it meaningful only while the menu is open.
  TPoint RowMiddle(int row) {
    const TRect r = Menu().ItemRect(row).Offset(Menu().Left(), Menu().Top());
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void ClickRow(int row) {
    // Worked out before any event is sent, since the click closes the menu.
    const TPoint p = RowMiddle(row);
    Send(TInputEvent::MouseMove, p.X, p.Y);
    Send(TInputEvent::MouseDown, p.X, p.Y, mbLeft, ssLeft);
    Send(TInputEvent::MouseUp, p.X, p.Y);
  }
  // Goes through the separators as well. The expected lists leave out 1 and 6, so a separator has
  // to report itself as not enabled.
  std::vector<int> EnabledRows() {
    std::vector<int> rows;
    for (int i = 0; i < Menu().ItemCount(); ++i) {
      if (Menu().Item(i).enabled) rows.push_back(i);
    }
    return rows;
  }
  // The list's chosen entry, or "(none)" for an index below 0, which must not be used to fetch an
  // item.
  std::string Shown() {
    const int i = Form1->szuklist->ItemIndex();
    return i < 0 ? "(none)" : Cp1250ToUtf8(Form1->szuklist->Item(i));
  }
};

}  // namespace

TEST_F(FieldMenu, OpensAtThePointerInPolishAndFlat) {
  Start("KOT", 0, 0);
  RightClick(200, 62);
  // Fatal, because the position and the rows say nothing about a menu that did not open.
  ASSERT_TRUE(Menu().IsOpen());
  EXPECT_EQ(Menu().Left(), 200);
  EXPECT_EQ(Menu().Top(), 62);
  std::vector<std::string> captions;
  for (int i = 0; i < Menu().ItemCount(); ++i)
    captions.push_back(Cp1250ToUtf8(Menu().Item(i).caption));
  EXPECT_EQ(captions, (std::vector<std::string>{"Cofnij", "-", "Wytnij", "Kopiuj", "Wklej", "Usuń",
                                                "-", "Zaznacz wszystko"}));
  const TRect r = Menu().BoundsRect();
  EXPECT_EQ(Pixel(r.Left, r.Top), 0xFFFFFFu) << "white frame";
  // Right and Bottom lie just outside the menu, so minus 1 is the frame and minus 2 the first
  // pixel within it.
  EXPECT_EQ(Pixel(r.Right - 2, r.Bottom - 2), 0u) << "black inside, over the list and the pane";
  EXPECT_LE(r.Right, 384);
  EXPECT_LE(r.Bottom, 308);
}

TEST_F(FieldMenu, GreysOutWhatCannotAct) {
  struct Case {
    const char* name;
    std::string text;
    int anchor, caret;
    std::vector<TStep> before;
    std::string clipboard;
    std::vector<int> enabled;
  };
  const std::vector<Case> cases = {
      {"empty field, empty clipboard", "", 0, 0, {}, "", {}},
      {"something to paste", "", 0, 0, {}, "kot", {kPaste}},
      {"a clipboard of line breaks has nothing to paste", "", 0, 0, {}, "\r\n", {}},
      {"text, no selection", "KOT", 1, 1, {}, "", {kSelectAll}},
      {"a selection", "KOT", 0, 2, {}, "", {kCut, kCopy, kDelete, kSelectAll}},
      {"all selected", "KOT", 0, 3, {}, "", {kCut, kCopy, kDelete}},
      {"after typing", "KOT", 3, 3, {T("y")}, "", {kUndo, kSelectAll}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.text, c.anchor, c.caret);
    // Run after Start, which leaves nothing to undo; the typed "y" is then what enables kUndo.
    for (const TStep& step : c.before) Do(step);
    app.Backend().SetClipboardText(c.clipboard);
    RightClick(200, 62);
    ASSERT_TRUE(Menu().IsOpen());
    EXPECT_EQ(EnabledRows(), c.enabled);
    // Closes the menu so that the next row's right click meets the field and not an open menu.
    Press(VK::Escape);
    EXPECT_FALSE(Menu().IsOpen());
  }
}

// Depends on a clipboard with nothing to paste, which the test does not set itself; otherwise
// kPaste would be chosen before kSelectAll.
TEST_F(FieldMenu, TheMenuKeyOpensItAsShiftF10Does) {
  Start("KOT", 3, 3);
  Press(VK::Apps);
  ASSERT_TRUE(Menu().IsOpen());
  // Opened from the keyboard, the first command that can act is chosen: nothing is selected,
  // nothing to undo or paste, so only "Zaznacz wszystko" can.
  EXPECT_EQ(Menu().HotIndex(), kSelectAll);
  Press(VK::Escape);
  EXPECT_FALSE(Menu().IsOpen());
  EXPECT_EQ(Text(), "KOT");
}

// A command that changes the text has to make the list search at once, as typing does: cutting the
// 'X' from "KOTX" leaves "KOT", and the list moves to it. Copy and select all change no text, so
// the list stays without a choice.
TEST_F(FieldMenu, CommandsActAndTheListFollows) {
  struct Case {
    const char* name;
    std::string text;
    int anchor, caret;
    int row;
    std::string clipboardBefore;
    std::string expectText;
    std::string expectClipboard;
    std::string expectShown;  // the list's entry afterwards
  };
  // Select all has to stay the last row, because the checks after the loop read the selection it
  // leaves.
  const std::vector<Case> cases = {
      {"paste searches", "", 0, 0, kPaste, "kot", "KOT", "kot", "KOT"},
      {"paste over the selection", "PIES", 0, 4, kPaste, "kot", "KOT", "kot", "KOT"},
      {"cut searches", "KOTX", 3, 4, kCut, "", "KOT", "X", "KOT"},
      {"delete searches", "KOTX", 3, 4, kDelete, "old", "KOT", "old", "KOT"},
      {"copy leaves the text", "KOT", 0, 3, kCopy, "", "KOT", "KOT", "(none)"},
      {"select all", "KOT", 1, 1, kSelectAll, "", "KOT", "", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the choice left by the previous row. Start does not search by itself, as the copy row
    // shows by expecting "(none)" with "KOT" in the field.
    Form1->szuklist->SetItemIndex(-1);
    Start(c.text, c.anchor, c.caret);
    app.Backend().SetClipboardText(c.clipboardBefore);
    RightClick(200, 62);
    ClickRow(c.row);
    EXPECT_FALSE(Menu().IsOpen());
    EXPECT_EQ(Text(), c.expectText);
    EXPECT_EQ(app.Backend().ClipboardText(), c.expectClipboard);
    EXPECT_EQ(Shown(), c.expectShown);
  }
  // Select all selects, and offers the text as the primary selection.
  EXPECT_EQ(Form1->szuk->SelLength(), 3);
  EXPECT_EQ(app.Backend().PrimarySelectionText(), "KOT");
}

TEST_F(FieldMenu, UndoFromTheMenuAndTheKeyboard) {
  Start("", 0, 0);
  TypeText("pies");
  // After typing, the list searches when a key is released, so the release is sent by hand before
  // the entry is checked.
  KeyEvent(TInputEvent::KeyUp, 'S');
  ASSERT_EQ(Shown(), "PIES");
  // Lets the paste replace "PIES" as a whole and enables cut and copy, which the Down keys below
  // have to pass through.
  Form1->szuk->SelectAll();
  app.Backend().SetClipboardText("kot");
  // Shift+F10 opens the menu at the caret with "Cofnij" chosen; the keys go on to "Wklej".
  Press(VK::F10, ssShift);
  ASSERT_TRUE(Menu().IsOpen());
  ASSERT_EQ(Menu().HotIndex(), kUndo);
  // Goes from 0 to 2, 3 and 4: the separator at 1 is skipped, and cut and copy can be chosen
  // because the text is selected.
  for (int i = 0; i < 3; ++i) KeyEvent(TInputEvent::KeyDown, VK::Down);
  ASSERT_EQ(Menu().HotIndex(), kPaste);
  // The press alone, without a release, so that the search seen below can come only from the
  // command.
  KeyEvent(TInputEvent::KeyDown, VK::Return);
  EXPECT_EQ(Text(), "KOT");
  EXPECT_EQ(Shown(), "KOT") << "the paste searched before any key was released";
  RightClick(200, 62);
  ClickRow(kUndo);
  EXPECT_EQ(Text(), "PIES");
  EXPECT_EQ(Shown(), "PIES");
}

TEST_F(FieldMenu, AClickOutsideClosesItAndGoesNoFurther) {
  Start("KOT", 0, 0);
  RightClick(100, 62);
  ASSERT_TRUE(Menu().IsOpen());
  // Taken while the menu is open, to show that the click which closes it does not choose an entry
  // in the list beneath.
  const int listIndex = Form1->szuklist->ItemIndex();
  // The menu opened with its left edge at the pointer's x of 100, so 60 is outside it.
  Send(TInputEvent::MouseDown, 60, 150, mbLeft, ssLeft);  // on the symbol list
  Send(TInputEvent::MouseUp, 60, 150);
  EXPECT_FALSE(Menu().IsOpen());
  EXPECT_EQ(Form1->szuklist->ItemIndex(), listIndex);
  EXPECT_EQ(Form1->ActiveControl(), Form1->szuk);
  // Opened again, as the click has already closed it and losing the focus is a separate way to do
  // so.
  RightClick(100, 62);
  Send(TInputEvent::Deactivated);
  EXPECT_FALSE(Menu().IsOpen()) << "the window losing the focus closes it";
}
