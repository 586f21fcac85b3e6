// The edit buffer on its own: each case a starting text and selection, what is done to it, and
// the text, selection and whether the last step changed anything, which is what tells the field
// to redraw and show its caret.

#include "platform/controls/edit_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/cp1250.h"

namespace {

using TStep = std::function<bool(TEditBuffer&)>;

// Converts the text to CP1250, where one byte is one character, and types it byte by byte, so
// "żółw" makes four calls as four key presses would. The result is that of the last character. The
// capture is by value because the step runs after the argument is gone.
TStep Type(const std::string& utf8) {
  return [utf8](TEditBuffer& b) {
    bool changed = false;
    for (char ch : Utf8ToCp1250(utf8)) changed = b.Type(ch);
    return changed;
  };
}
TStep TypeByte(char ch) {
  return [ch](TEditBuffer& b) { return b.Type(ch); };
}
// The text goes over in a single call, so cutting it at the first line break and leaving out
// control characters is the buffer's work, and the paste makes one undo step.
TStep Paste(const std::string& utf8) {
  return [utf8](TEditBuffer& b) { return b.Paste(Utf8ToCp1250(utf8)); };
}
TStep Back(bool word = false) {
  return [word](TEditBuffer& b) { return b.Backspace(word); };
}
TStep Del(bool word = false) {
  return [word](TEditBuffer& b) { return b.Delete(word); };
}
// Unlike Back and Del, this leaves the text alone when nothing is selected, where those two would
// take a neighbouring character.
TStep DeleteSelection() {
  return [](TEditBuffer& b) { return b.DeleteSelection(); };
}
TStep Undo() {
  return [](TEditBuffer& b) { return b.Undo(); };
}
// Moves report nothing of their own; the field always redraws after one.
TStep Left(bool extend = false, bool word = false) {
  return [=](TEditBuffer& b) {
    b.MoveLeft(extend, word);
    // A constant, so a case that ends in a move expects true even where the caret cannot go
    // further, as at the start of "ALA".
    return true;
  };
}
TStep Right(bool extend = false, bool word = false) {
  return [=](TEditBuffer& b) {
    b.MoveRight(extend, word);
    return true;
  };
}
TStep WordLeft(bool extend = false) {
  return Left(extend, true);
}
TStep WordRight(bool extend = false) {
  return Right(extend, true);
}
// The position is a character index and may lie past the end: 40 in "ALA MA KOTA" selects the last
// word, 7..11.
TStep SelectWordAt(int position) {
  return [position](TEditBuffer& b) {
    b.SelectWordAt(position);
    return true;
  };
}

struct TState {
  std::string text;  // UTF-8; positions count its characters
  int anchor;
  int caret;
  bool operator==(const TState&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TState. A failure then reads as "KOT" 2..2 rather than as raw bytes.
void PrintTo(const TState& s, std::ostream* os) {
  *os << '"' << s.text << "\" " << s.anchor << ".." << s.caret;
}

struct TCase {
  const char* name;
  TState before;
  std::vector<TStep> steps;
  TState after;
  // What the final step returned; the results of earlier steps are dropped. After typing "y",
  // pasting "\n", deleting and undoing, true speaks for the undo alone.
  bool lastChanged;
};

// Gives each row a buffer of its own, so no undo history carries over. The case is set before the
// text, so the starting text is stored in that case as well, and the selection after the text,
// because SetText collapses it.
void Check(const std::vector<TCase>& cases, TEditCharCase charCase) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEditBuffer buffer;
    (void)buffer.SetCharCase(charCase);
    (void)buffer.SetText(Utf8ToCp1250(c.before.text));
    buffer.SetSelection(c.before.anchor, c.before.caret);
    bool changed = false;
    for (const TStep& step : c.steps) changed = step(buffer);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into separate macro arguments.
    EXPECT_EQ((TState{Cp1250ToUtf8(buffer.Text()), buffer.Anchor(), buffer.Caret()}), c.after);
    EXPECT_EQ(changed, c.lastChanged);
  }
}

}  // namespace

// With upper case set, the rows check inserting and casing together. Typing "nie" over 4..6 of
// "ALA MA KOTA" leaves "ALA " + "NIE" + " KOTA" with the caret at 4 + 3 = 7. Input with nothing to
// insert must not delete the selection either: a tab, or a paste whose first line is empty, leaves
// 0..3 selected.
TEST(EditBuffer, InsertsOverTheSelectionInItsCase) {
  Check(
      {
          {"typing at the caret", {"KT", 1, 1}, {Type("o")}, {"KOT", 2, 2}, true},
          {"typing replaces the selection",
           {"ALA MA KOTA", 4, 6},
           {Type("nie")},
           {"ALA NIE KOTA", 7, 7},
           true},
          {"a backwards selection is replaced alike",
           {"ALA MA KOTA", 6, 4},
           {Type("x")},
           {"ALA X KOTA", 5, 5},
           true},
          {"polish letters become capitals",
           {"", 0, 0},
           {Type("żółw źdźbło")},
           {"ŻÓŁW ŹDŹBŁO", 11, 11},
           true},
          {"a control character is not typed",
           {"KOT", 0, 3},
           {TypeByte('\t')},
           {"KOT", 0, 3},
           false},
          {"nor is DEL", {"KOT", 3, 3}, {TypeByte('\x7F')}, {"KOT", 3, 3}, false},
          {"a paste takes the first line over the selection",
           {"ALA MA KOTA", 4, 6},
           {Paste("pies\r\nkot")},
           {"ALA PIES KOTA", 8, 8},
           true},
          {"a paste stops at a lone CR too", {"", 0, 0}, {Paste("kot\rpies")}, {"KOT", 3, 3}, true},
          {"a paste leaves control characters out",
           {"", 0, 0},
           {Paste("a\tb\x01")},
           {"AB", 2, 2},
           true},
          {"an empty first line pastes nothing and keeps the selection",
           {"KOT", 0, 3},
           {Paste("\nkot")},
           {"KOT", 0, 3},
           false},
          {"a paste of control characters only pastes nothing",
           {"KOT", 1, 1},
           {Paste("\t\t")},
           {"KOT", 1, 1},
           false},
      },
      ecUpperCase);
}

// A selection goes first, word flag or not. Otherwise word backspace skips blanks, then takes one
// run of word characters or of punctuation: from 9 in "ALA MA KOTA" it removes "KO" and leaves the
// caret at 7. Word delete takes the run first and then the blanks after it: from 2 in "ŻÓŁW MA" it
// removes "ŁW " and leaves "ŻÓMA".
TEST(EditBuffer, DeletesCharactersWordsAndSelections) {
  Check(
      {
          {"backspace at the start does nothing", {"ALA", 0, 0}, {Back()}, {"ALA", 0, 0}, false},
          {"delete at the end does nothing", {"ALA", 3, 3}, {Del()}, {"ALA", 3, 3}, false},
          {"backspace at the end", {"ALA", 3, 3}, {Back()}, {"AL", 2, 2}, true},
          {"delete at the start", {"ALA", 0, 0}, {Del()}, {"LA", 0, 0}, true},
          {"backspace takes only the selection",
           {"ALA MA KOTA", 7, 4},
           {Back()},
           {"ALA KOTA", 4, 4},
           true},
          {"delete takes only the selection",
           {"ALA MA KOTA", 4, 7},
           {Del()},
           {"ALA KOTA", 4, 4},
           true},
          {"deleting the selection with nothing selected",
           {"ALA", 1, 1},
           {DeleteSelection()},
           {"ALA", 1, 1},
           false},
          {"word backspace to the word's start",
           {"ALA MA KOTA", 9, 9},
           {Back(true)},
           {"ALA MA TA", 7, 7},
           true},
          {"word backspace takes blanks and the word before",
           {"ALA MA ", 7, 7},
           {Back(true)},
           {"ALA ", 4, 4},
           true},
          {"word backspace stops at punctuation",
           {"KOT, PIES", 4, 4},
           {Back(true)},
           {"KOT PIES", 3, 3},
           true},
          {"word backspace over a run of punctuation",
           {"KOT?!", 5, 5},
           {Back(true)},
           {"KOT", 3, 3},
           true},
          {"word backspace takes a polish word whole",
           {"MAŁY ŻÓŁW", 9, 9},
           {Back(true)},
           {"MAŁY ", 5, 5},
           true},
          {"word backspace at the start does nothing",
           {"KOT", 0, 0},
           {Back(true)},
           {"KOT", 0, 0},
           false},
          {"word delete to the next word's start",
           {"ALA MA KOTA", 4, 4},
           {Del(true)},
           {"ALA KOTA", 4, 4},
           true},
          {"word delete from inside a word", {"ŻÓŁW MA", 2, 2}, {Del(true)}, {"ŻÓMA", 2, 2}, true},
          {"word delete of a comma and the blank after it",
           {"KOT, PIES", 3, 3},
           {Del(true)},
           {"KOTPIES", 3, 3},
           true},
          {"word delete from blanks takes only them",
           {"KOT   PIES", 3, 3},
           {Del(true)},
           {"KOTPIES", 3, 3},
           true},
          {"word delete at the end does nothing", {"KOT", 3, 3}, {Del(true)}, {"KOT", 3, 3}, false},
          {"word backspace over a selection takes only it",
           {"ALA MA KOTA", 4, 6},
           {Back(true)},
           {"ALA  KOTA", 4, 4},
           true},
      },
      ecNormal);
}

TEST(EditBuffer, MovesBySelectsAndCollapses) {
  Check(
      {
          {"left", {"ALA", 3, 3}, {Left()}, {"ALA", 2, 2}, true},
          {"left stops at the start", {"ALA", 0, 0}, {Left()}, {"ALA", 0, 0}, true},
          {"right stops at the end", {"ALA", 3, 3}, {Right()}, {"ALA", 3, 3}, true},
          {"left collapses a selection to its start",
           {"ALA MA KOTA", 6, 4},
           {Left()},
           {"ALA MA KOTA", 4, 4},
           true},
          {"right collapses a selection to its end",
           {"ALA MA KOTA", 6, 4},
           {Right()},
           {"ALA MA KOTA", 6, 6},
           true},
          {"shift+left extends from the anchor",
           {"ALA MA KOTA", 11, 11},
           {Left(true), Left(true)},
           {"ALA MA KOTA", 11, 9},
           true},
          {"shift+right shrinks a backwards selection",
           {"ALA MA KOTA", 6, 4},
           {Right(true)},
           {"ALA MA KOTA", 6, 5},
           true},
          {"word left over blanks to the word's start",
           {"ALA MA KOTA", 11, 11},
           {WordLeft(), WordLeft()},
           {"ALA MA KOTA", 4, 4},
           true},
          {"word right to the next word's start, then the end",
           {"ALA MA KOTA", 0, 0},
           {WordRight(), WordRight(), WordRight()},
           {"ALA MA KOTA", 11, 11},
           true},
          {"punctuation is a word of its own",
           {"KOT, PIES", 9, 9},
           {WordLeft(), WordLeft()},
           {"KOT, PIES", 3, 3},
           true},
          {"word right stops at punctuation, then at the next word",
           {"KOT, PIES", 0, 0},
           {WordRight(), WordRight()},
           {"KOT, PIES", 5, 5},
           true},
          {"polish letters are word characters",
           {"ŻÓŁW MA", 0, 0},
           {WordRight()},
           {"ŻÓŁW MA", 5, 5},
           true},
          {"digits and the underscore are too",
           {"A_1 B", 5, 5},
           {WordLeft(), WordLeft()},
           {"A_1 B", 0, 0},
           true},
          {"a no-break space is a blank to skip",
           {"KOT\u00A0PIES", 4, 4},
           {WordLeft()},
           {"KOT\u00A0PIES", 0, 0},
           true},
          {"shift+ctrl+left selects a word",
           {"ALA MA KOTA", 11, 11},
           {WordLeft(true)},
           {"ALA MA KOTA", 11, 7},
           true},
          {"word left from a selection moves the caret from its own place",
           {"ALA MA KOTA", 0, 6},
           {WordLeft()},
           {"ALA MA KOTA", 4, 4},
           true},
          {"a word selected where it is",
           {"ALA MA KOTA", 0, 0},
           {SelectWordAt(5)},
           {"ALA MA KOTA", 4, 6},
           true},
          {"a run of blanks selected",
           {"ALA   MA", 0, 0},
           {SelectWordAt(4)},
           {"ALA   MA", 3, 6},
           true},
          {"past the end the last word",
           {"ALA MA KOTA", 0, 0},
           {SelectWordAt(40)},
           {"ALA MA KOTA", 7, 11},
           true},
          {"nothing to select in an empty text", {"", 0, 0}, {SelectWordAt(3)}, {"", 0, 0}, true},
      },
      ecNormal);
}

// One level: an undo swaps the text with what it was before the last change.
TEST(EditBuffer, UndoesTheLastChangeAsAWhole) {
  // Typing, backspaces and deletes each join into one change until a move or another kind of edit
  // comes between; pastes and word deletions stay separate. In "ALA" at 1, Del leaves "AA" at 1,
  // Back leaves "A" at 0, and undo returns to "AA" at 1. A step without effect must not overwrite
  // what is kept for the undo: after "KOTY", an empty paste and a Del at the end still let it
  // return to "KOT".
  Check(
      {
          {"nothing to undo", {"KOT", 1, 1}, {Undo()}, {"KOT", 1, 1}, false},
          {"a run of typing undoes as one",
           {"ALA", 3, 3},
           {Type("kot"), Undo()},
           {"ALA", 3, 3},
           true},
          {"a second undo redoes",
           {"ALA", 3, 3},
           {Type("k"), Undo(), Undo()},
           {"ALAK", 4, 4},
           true},
          {"the selection comes back with the text",
           {"ALA MA KOTA", 4, 7},
           {DeleteSelection(), Undo()},
           {"ALA MA KOTA", 4, 7},
           true},
          {"typing over a selection, then on, undoes to the selection",
           {"ALA MA KOTA", 4, 6},
           {Type("nie"), Undo()},
           {"ALA MA KOTA", 4, 6},
           true},
          {"a run of backspaces undoes as one",
           {"ALA", 3, 3},
           {Back(), Back(), Undo()},
           {"ALA", 3, 3},
           true},
          {"a run of deletes undoes as one",
           {"ALA", 0, 0},
           {Del(), Del(), Undo()},
           {"ALA", 0, 0},
           true},
          {"backspace after delete is a change of its own",
           {"ALA", 1, 1},
           {Del(), Back(), Undo()},
           {"AA", 1, 1},
           true},
          {"only the last change undoes",
           {"AL", 2, 2},
           {Type("a"), Back(), Undo()},
           {"ALA", 3, 3},
           true},
          {"moving the caret ends a run of typing",
           {"", 0, 0},
           {Type("kt"), Left(), Type("o"), Undo()},
           {"KT", 1, 1},
           true},
          {"each word deletion is a change of its own",
           {"ALA MA KOTA", 11, 11},
           {Back(true), Back(true), Undo()},
           {"ALA MA ", 7, 7},
           true},
          {"a paste undoes", {"KOT", 3, 3}, {Paste("ek"), Undo()}, {"KOT", 3, 3}, true},
          {"two pastes are two changes",
           {"", 0, 0},
           {Paste("a"), Paste("b"), Undo()},
           {"A", 1, 1},
           true},
          {"a step that changed nothing leaves the undo as it was",
           {"KOT", 3, 3},
           {Type("y"), Paste("\n"), Del(), Undo()},
           {"KOT", 3, 3},
           true},
      },
      ecUpperCase);
}

// One buffer runs through the whole test, so the checks build on the text, case and caret left by
// those above them.
TEST(EditBuffer, ProgramTextAndCase) {
  TEditBuffer buffer;
  EXPECT_TRUE(buffer.SetCharCase(ecUpperCase));
  EXPECT_TRUE(buffer.SetText("kot"));
  EXPECT_EQ(buffer.Text(), "KOT") << "program text takes the case too";
  EXPECT_FALSE(buffer.SetText("Kot")) << "the same text once cased";
  // Selects "OT", so typing 'a' makes "KA" with the caret at 2, the position that has to survive
  // the next SetText.
  buffer.SetSelection(1, 3);
  EXPECT_TRUE(buffer.Type('a'));
  // Fatal, because finding no undo after SetText would prove nothing if there had been none before
  // it.
  ASSERT_TRUE(buffer.CanUndo());
  EXPECT_TRUE(buffer.SetText("PIES KOT"));
  EXPECT_FALSE(buffer.CanUndo()) << "program text leaves nothing to undo";
  EXPECT_FALSE(buffer.Undo());
  EXPECT_EQ(buffer.Caret(), 2);
  EXPECT_EQ(buffer.Anchor(), 2) << "the caret stays and the selection goes";
  // Selects "KOT" with the caret at 8, beyond the two characters of the next text, so the caret
  // has to be clamped to 2.
  buffer.SetSelection(5, 8);
  EXPECT_TRUE(buffer.SetText("OS"));
  EXPECT_EQ(buffer.Caret(), 2) << "the caret is brought back into a shorter text";
  EXPECT_EQ(buffer.Anchor(), 2);

  EXPECT_TRUE(buffer.SetText(Utf8ToCp1250("ŻABA")));
  // The caret stands after "ŻA", so backspace takes the first 'A' and leaves the caret at 1.
  // Changing the case does not move it, which is why the 'X' below goes in there.
  buffer.SetSelection(2, 2);
  EXPECT_TRUE(buffer.Backspace(false));
  EXPECT_EQ(Cp1250ToUtf8(buffer.Text()), "ŻBA");

  EXPECT_TRUE(buffer.SetCharCase(ecLowerCase));
  EXPECT_EQ(Cp1250ToUtf8(buffer.Text()), "żba") << "a new case recases the text at once";
  EXPECT_FALSE(buffer.SetCharCase(ecLowerCase));
  EXPECT_TRUE(buffer.SetCharCase(ecNormal));
  EXPECT_TRUE(buffer.Type('X'));
  EXPECT_EQ(Cp1250ToUtf8(buffer.Text()), "żXba") << "the normal case keeps what is typed";
}

TEST(EditBuffer, HoldsNoMoreThanItsLimit) {
  constexpr size_t kMax = TEditBuffer::kMaxLength;
  TEditBuffer buffer;
  EXPECT_TRUE(buffer.SetText(std::string(kMax + 10, 'A')));
  EXPECT_EQ(buffer.Text().size(), kMax) << "program text is cut at the limit";
  buffer.SetSelection(kMax, kMax);
  EXPECT_FALSE(buffer.Type('B')) << "a full field takes no more typing";
  EXPECT_FALSE(buffer.Paste("BB"));
  // The unselected text takes kMax - 3, which leaves room for 3, so three of the hundred 'C's go
  // in and the caret ends at 3.
  buffer.SetSelection(0, 3);
  EXPECT_TRUE(buffer.Paste(std::string(100, 'C')));
  EXPECT_EQ(buffer.Text().size(), kMax) << "a paste fills only the room the selection left";
  EXPECT_EQ(buffer.Text().substr(0, 4), "CCCA");
  EXPECT_EQ(buffer.Caret(), 3);
  buffer.SelectAll();
  EXPECT_TRUE(buffer.Paste(std::string(3 * kMax, 'D') + "\nE"));
  EXPECT_EQ(buffer.Text(), std::string(kMax, 'D')) << "a huge paste keeps the start of its line";
}
