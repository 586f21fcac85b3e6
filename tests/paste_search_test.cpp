// Text that comes into the search field with no key release after it (a middle click, a drop)
// runs the same search as a release would, so the list and the description follow the field.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/cp1250.h"
#include "platform/graphics/font_engine.h"
#include "tests/main_form_test.h"

namespace {

// Feeds text to the search field by mouse and drop events alone; no helper here sends a key.
class PasteSearch : public TMainFormTest {
 protected:
  // The field is hidden at the start and takes nothing; after this run it is shown.
  void Revealed() { app.Backend().RunFor(3000); }
  std::string Shown() {
    const int i = Form1->szuklist->ItemIndex();
    return i < 0 ? "(none)" : Cp1250ToUtf8(Form1->szuklist->Item(i));
  }
  // The event carries cp1250 text. Its position is 0, 0, not a point worked out from the field,
  // yet the field is expected to take the text.
  void Drop(const std::string& utf8) {
    Send(TInputEvent::Drop, 0, 0, mbLeft, 0, 0, Utf8ToCp1250(utf8));
  }
  // A middle click on the field just before character `index` of its text.
  void MiddleClick(int index) {
    TFontFace& face = TFontFace::For(Form1->szuk->Font());
    // The width of the text before the character gives the click's place: for "KT" and index 1 it
    // is the width of "K", so the click falls between the letters. Text is cp1250, one byte a
    // character, so an index is also a byte offset; it must not exceed the length.
    const int x = Form1->szuk->Left() + 5 + face.TextWidth(Form1->szuk->Text().substr(0, index));
    const int y = Form1->szuk->Top() + 9;
    Send(TInputEvent::MouseMove, x, y);
    Send(TInputEvent::MouseDown, x, y, mbMiddle, ssMiddle);
    Send(TInputEvent::MouseUp, x, y, mbMiddle);
  }
};

}  // namespace

TEST_F(PasteSearch, MiddleClickAndDropSearch) {
  enum TWay { MiddleClickAt, DropIt };
  struct Case {
    const char* name;
    TWay way;
    std::string text;  // in the field before
    // Both ends of the selection; equal when nothing is selected.
    int anchor, caret;
    bool fieldFocused;
    int clickAt;           // for a middle click: before which character
    std::string incoming;  // the primary selection, or what is dropped (UTF-8)
    std::string expectText;
    std::string expectShown;
  };
  // In the first case all of "KT" is selected: pasting over the selection would leave "O", pasting
  // at the click gives "KOT".
  const std::vector<Case> cases = {
      {"middle click pastes at the click, not over the selection", MiddleClickAt, "KT", 0, 2, true,
       1, "o", "KOT", "KOT"},
      {"middle click takes the first line in capitals", MiddleClickAt, "", 0, 0, true, 0,
       "żaba\nzielona", "ŻABA", "ŻABA"},
      {"middle click with the focus in the list", MiddleClickAt, "KO", 0, 0, false, 2, "t", "KOT",
       "KOT"},
      {"a drop replaces the whole text, not only the selection", DropIt, "PIES", 1, 3, true, 0,
       "kot", "KOT", "KOT"},
      {"a drop is a new search, not added at the caret", DropIt, "ŻABA", 4, 4, true, 0, "żółw",
       "ŻÓŁW", "ŻÓŁW"},
      {"a drop into the unfocused field replaces its text", DropIt, "PIES", 0, 0, false, 0, "kot",
       "KOT", "KOT"},
      {"characters cp1250 lacks are dropped", DropIt, "", 0, 0, true, 0, "k😀ot", "KOT", "KOT"},
  };
  Revealed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Form1->szuk->SetFocus();
    Form1->szuk->SetText("");
    Form1->szuk->SetText(Utf8ToCp1250(c.text));
    Form1->szuk->SetSelection(c.anchor, c.caret);
    // Several cases expect "KOT", so the hit of the one before is cleared, after the text is set.
    // What is shown later must come from this case's own search.
    Form1->szuklist->SetItemIndex(-1);
    if (!c.fieldFocused) Form1->szuklist->SetFocus();
    if (c.way == MiddleClickAt) {
      app.Backend().SetPrimarySelectionText(Utf8ToCp1250(c.incoming));
      MiddleClick(c.clickAt);
    } else {
      Drop(c.incoming);
    }
    EXPECT_EQ(Cp1250ToUtf8(Form1->szuk->Text()), c.expectText);
    EXPECT_EQ(Shown(), c.expectShown) << "searched with no key released";
    // rfind from position 0 can match only at the very start, so this checks that the description
    // begins with the heading of the word found.
    EXPECT_EQ(Form1->wyn->Text().rfind("OPIS: " + Utf8ToCp1250(c.expectShown) + "\r\n", 0), 0u);
    // Holds also for the cases that began with the focus in the list: the paste or drop moves it
    // to the field.
    EXPECT_EQ(Form1->ActiveControl(), Form1->szuk);
  }
}

TEST_F(PasteSearch, NothingTakesADropBeforeTheRevealOrWhileAnErrorShows) {
  Drop("kot");
  EXPECT_EQ(Form1->szuk->Text(), "") << "the field is still hidden";
  Revealed();
  app.Backend().SetDialogLifetime(500);
  TInputEvent drop;
  drop.kind = TInputEvent::Drop;
  // This event is posted directly, not through Send, so it must name its window itself.
  drop.window = app.Backend().MainWindow()->id;
  drop.text = "kot";
  // Due at 100 while the box lasts 500, so the drop arrives before ShowException returns.
  app.Backend().Post(drop, 100);
  Application.ShowException("Something failed");
  EXPECT_EQ(Form1->szuk->Text(), "") << "the window takes no input while the box is open";
  // The same drop works once the box has closed, so the refusal lasted no longer than the box.
  Drop("kot");
  EXPECT_EQ(Form1->szuk->Text(), "KOT");
}
