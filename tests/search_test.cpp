// Looking a symbol up: typing in the search field selects the first fitting entry of the list and
// shows its description; the list and Enter show the selected entry.

#include <gtest/gtest.h>

#include "platform/core/cp1250.h"
#include "tests/main_form_test.h"

namespace {

// Each test starts on a form that has already run for three seconds of backend time, with the
// pane's text at that moment kept for comparison.
class Search : public TMainFormTest {
 protected:
  void SetUp() override {
    TMainFormTest::SetUp();
    app.Backend().RunFor(3000);
    welcome = Form1->wyn->Text();
  }
  // Types like a keyboard: key down, the character, key up, for each letter.
  void Type(const std::string& utf8) {
    // The loop goes over CP1250 bytes, where a Polish letter is one byte: "ż" gives one key press
    // here, while its two UTF-8 bytes would give two.
    for (char ch : Utf8ToCp1250(utf8)) {
      // The key code is the capital's byte, so 'k' gives 0x4B. The mask undoes sign extension:
      // where char is signed, 'Ż' (0xAF) would otherwise become 0xFFAF.
      const uint16_t vk = static_cast<uint16_t>(AnsiUpperCase(std::string(1, ch))[0] & 0xFF);
      KeyEvent(TInputEvent::KeyDown, vk);
      TypeText(Cp1250ToUtf8(std::string(1, ch)));
      // The release comes last because it starts the search, which must already see the new
      // letter.
      KeyEvent(TInputEvent::KeyUp, vk);
    }
  }
  // Empties the field without key events, which would search for every shorter text.
  void Clear() { Form1->szuk->SetText(""); }
  std::string Selected() const {
    const int i = Form1->szuklist->ItemIndex();
    return i < 0 ? "(none)" : Cp1250ToUtf8(Form1->szuklist->Item(i));
  }
  // Keyword and description are paired by index, and the result stays in CP1250, as the pane holds
  // it.
  std::string Expected(int index) const {
    return "OPIS: " + Form1->KeywordList->Get(index) + "\r\n" + Form1->DescriptionList->Get(index);
  }
  int IndexOf(const std::string& utf8, int occurrence = 0) const {
    for (int i = 0; i < Form1->KeywordList->Count(); ++i) {
      // The countdown runs only on a match, because && stops earlier otherwise. With occurrence 1
      // the first match lowers it to 0 and the second is returned; too few matches give -1.
      if (Form1->KeywordList->Get(i) == Utf8ToCp1250(utf8) && occurrence-- == 0) return i;
    }
    return -1;
  }

  std::string welcome;
};

}  // namespace

TEST_F(Search, TypedTextSelectsTheFirstFittingEntry) {
  struct Case {
    const char* typed;
    const char* selected;
  };
  const Case cases[] = {
      {"kot", "KOT"},
      {"aria", "AKT NOTARIALNY"},   // contains it and starts with the same letter
      {"żaba", "ŻABA"},             // Polish letters typed in lower case arrive as capitals
      {"akt n", "AKT NOTARIALNY"},  // a blank is matched
      {"abecadło", "ABECADŁO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Without this the next word would be appended to the previous one and fit nothing.
    Clear();
    Type(c.typed);
    EXPECT_EQ(Selected(), c.selected);
    EXPECT_EQ(Form1->wyn->Text(), Expected(Form1->szuklist->ItemIndex()));
  }
}

TEST_F(Search, TextThatFitsNothingChangesNothing) {
  Type("kot");
  const int selected = Form1->szuklist->ItemIndex();
  const std::string shown = Form1->wyn->Text();
  for (const char* typed : {"q", "x", "ą", "1"}) {
    Clear();
    Type(typed);
    EXPECT_EQ(Form1->szuklist->ItemIndex(), selected) << typed;
    EXPECT_EQ(Form1->wyn->Text(), shown) << typed;
  }
  Clear();
  Type("k");
  const int k = Form1->szuklist->ItemIndex();
  // The release of Backspace searches with the field already empty.
  Press(VK::Back);
  EXPECT_EQ(Form1->szuk->Text(), "");
  EXPECT_EQ(Form1->szuklist->ItemIndex(), k) << "an empty text fits nothing";
}

TEST_F(Search, NotesMatchOnlyThroughTheirSlash) {
  // "ADAGIO /cicha muzyka/": typed capitals never meet the lower-case note, the slash does.
  Type("adagio /");
  EXPECT_EQ(Selected(), "ADAGIO /cicha muzyka/");
  Clear();
  Type("adagio /c");
  EXPECT_EQ(Selected(), "ADAGIO /cicha muzyka/") << "CICHA does not fit; the selection stays";
  EXPECT_EQ(Form1->szuk->Text(), Utf8ToCp1250("ADAGIO /C"));
}

TEST_F(Search, DuplicatesAreFoundFirstAndShownEachWithItsOwnMeaning) {
  Type("morze");
  const int first = IndexOf("MORZE");
  EXPECT_EQ(Form1->szuklist->ItemIndex(), first);
  for (int occurrence = 1; occurrence < 3; ++occurrence) {
    const int other = IndexOf("MORZE", occurrence);
    // This also stops the test when IndexOf returns -1 because the list has fewer than three such
    // entries.
    ASSERT_GT(other, first);
    Form1->szuklist->SetItemIndex(other);
    Form1->szuklistClick(Form1->szuklist);
    EXPECT_EQ(Form1->wyn->Text(), Expected(other));
    EXPECT_NE(Form1->wyn->Text(), Expected(first));
  }
}

TEST_F(Search, TheEmptyEntryIsNeverFoundButCanBeClicked) {
  Type(" ");
  EXPECT_EQ(Form1->szuklist->ItemIndex(), -1);
  // Entry 2254 has an empty keyword but a description, so its heading ends right after "OPIS: ".
  Form1->szuklist->SetItemIndex(2254);
  Form1->szuklistClick(Form1->szuklist);
  EXPECT_EQ(Form1->wyn->Text(), "OPIS: \r\n" + Form1->DescriptionList->Get(2254));
}

TEST_F(Search, EnterShowsTheSelectionOnPressAndSearchesOnRelease) {
  Type("kot");
  const int kot = Form1->szuklist->ItemIndex();
  // Pick another entry in the list, then Enter in the field.
  Form1->szuklist->SetItemIndex(kot + 3);
  // Press and release are sent separately so that the pane can be checked between them.
  KeyEvent(TInputEvent::KeyDown, VK::Return);
  EXPECT_EQ(Form1->wyn->Text(), Expected(kot + 3)) << "the press shows what is selected";
  KeyEvent(TInputEvent::KeyUp, VK::Return);
  EXPECT_EQ(Form1->szuklist->ItemIndex(), kot) << "the release searches again";
  EXPECT_EQ(Form1->wyn->Text(), Expected(kot));
}

TEST_F(Search, EnterWithNothingSelectedDoesNothing) {
  Press(VK::Return);
  EXPECT_TRUE(app.Backend().Dialogs().empty());
  // An index of -1 must not reach the lists, where a bad index ends in an error box, as the next
  // test shows.
  EXPECT_EQ(Form1->wyn->Text(), welcome);
  Type("q");
  Press(VK::Return);
  EXPECT_TRUE(app.Backend().Dialogs().empty());
  EXPECT_EQ(Form1->wyn->Text(), welcome);
}

TEST_F(Search, ARealIndexBeyondTheMeaningsStillReportsTheListError) {
  Type("kot");
  // The selected index stays valid in the list box but now lies past the single description left.
  Form1->DescriptionList->SetText("only one line\r\n");
  // No release follows, as it would start a search of its own.
  KeyEvent(TInputEvent::KeyDown, VK::Return);
  ASSERT_FALSE(app.Backend().Dialogs().empty());
  EXPECT_EQ(app.Backend().Dialogs().back().text,
            "List index out of bounds (" + std::to_string(Form1->szuklist->ItemIndex()) + ")");
}

TEST_F(Search, AnyKeyReleasedInTheFieldBringsBackTheFirstFittingEntry) {
  Type("kot");
  const int kot = Form1->szuklist->ItemIndex();
  Form1->szuklist->SetItemIndex(kot + 1);
  Press(VK::Left);
  EXPECT_EQ(Form1->szuklist->ItemIndex(), kot);
  Form1->szuklist->SetItemIndex(kot + 2);
  Press(VK::Shift);
  EXPECT_EQ(Form1->szuklist->ItemIndex(), kot);
  // Tab back into the field, either way round: its release comes to the field and searches.
  Press(VK::Tab);
  ASSERT_EQ(Form1->ActiveControl(), Form1->szuklist);
  Form1->szuklist->SetItemIndex(kot + 3);
  Press(VK::Tab, ssShift);
  ASSERT_EQ(Form1->ActiveControl(), Form1->szuk);
  EXPECT_EQ(Form1->szuklist->ItemIndex(), kot) << "Shift+Tab";
  Press(VK::Tab);
  Form1->szuklist->SetItemIndex(kot + 3);
  while (Form1->ActiveControl() != Form1->szuk) Press(VK::Tab);
  EXPECT_EQ(Form1->szuklist->ItemIndex(), kot) << "Tab round the window";
}

TEST_F(Search, ListSelectionByKeyboardAndMouseShowsTheEntry) {
  Type("kot");
  const int kot = Form1->szuklist->ItemIndex();
  Press(VK::Tab);
  ASSERT_EQ(Form1->ActiveControl(), Form1->szuklist);
  Press(VK::Down);
  EXPECT_EQ(Form1->szuklist->ItemIndex(), kot + 1);
  EXPECT_EQ(Form1->wyn->Text(), Expected(kot + 1));
  // A click on the first visible row (list client area starts at 17, 97).
  const int top = Form1->szuklist->TopIndex();
  // The point is 13 pixels right of and 2 below the client area's corner, well inside the first
  // row.
  Send(TInputEvent::MouseDown, 30, 99);
  Send(TInputEvent::MouseUp, 30, 99);
  EXPECT_EQ(Form1->szuklist->ItemIndex(), top);
  EXPECT_EQ(Form1->wyn->Text(), Expected(top));
}

TEST_F(Search, TheFoundEntryIsScrolledIntoView) {
  Type("zamek");
  const int index = Form1->szuklist->ItemIndex();
  // The entry must lie far down the list, or it would be visible without scrolling and the test
  // would prove nothing.
  ASSERT_GT(index, 2000);
  EXPECT_LE(Form1->szuklist->TopIndex(), index);
  // 148 / 13 is 11 whole rows, so the index may be at most the top index plus 10; a row cut off at
  // the bottom does not count.
  EXPECT_GT(Form1->szuklist->TopIndex() + 148 / 13, index);
}

TEST_F(Search, FindingTheEntryAlreadyShownLeavesThePaneAlone) {
  Type("kot");
  const std::string shown = Form1->wyn->Text();
  Form1->wyn->SetTopLine(2);
  // The line is read back rather than assumed to be 2, so the comparison holds wherever the pane
  // settled.
  const int top = Form1->wyn->TopLine();
  Press(VK::Right);
  EXPECT_EQ(Form1->wyn->Text(), shown);
  EXPECT_EQ(Form1->wyn->TopLine(), top) << "the scroll position is kept";
}
