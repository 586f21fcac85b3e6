// The window's ATK objects as a screen reader calls them, without a bus: keys heard before the
// window, text read by units, the caret of the pane, the list and hostile calls.

// Screen readers still call the old text-at-offset entry, so the tests do too.
#define ATK_DISABLE_DEPRECATION_WARNINGS
#include <atk/atk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility/atk/atk_bridge.h"
#include "platform/accessibility/text_units.h"
#include "platform/backend/headless/headless_backend.h"
#include "platform/core/cp1250.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/application.h"
#include "platform/ui/win_control.h"
#include "tests/main_form_test.h"

namespace {

TEST(TextUnits, PiecesAroundAnOffsetAreTheToolkitsUnits) {
  // Two shown lines: "Ala ma kota. " wraps before "Kot ma" and a paragraph follows.
  const std::string text = "Ala ma kota. Kot ma\nAle? Tak";
  // The offsets at which the shown lines start. The wrap at 13 has no character of its own, while
  // the line at 20 starts after the line feed at 19.
  const std::vector<int> lines = {0, 13, 20};
  struct TCase {
    int offset;
    TTextBoundary boundary;
    TTextRange range;
  };
  // The text is 28 characters long. A start boundary gives a piece from one start to the next,
  // with the blanks or the break that follow it; an end boundary runs from one end to the next, so
  // its piece begins with the separator. Around offset 9 that is 7 to 13, "kota. ", against 6 to
  // 11, " kota", and the full stop belongs to no word.
  const TCase cases[] = {
      {0, TTextBoundary::Char, {0, 1}},
      {28, TTextBoundary::Char, {28, 28}},  // the end of the text: nothing after it
      {1, TTextBoundary::WordStart, {0, 4}},
      {3, TTextBoundary::WordStart, {0, 4}},   // on the blank: the word before it
      {9, TTextBoundary::WordStart, {7, 13}},  // "kota. "
      {9, TTextBoundary::WordEnd, {6, 11}},    // " kota"
      {15, TTextBoundary::SentenceStart, {13, 20}},
      {2, TTextBoundary::SentenceStart, {0, 13}},
      {2, TTextBoundary::SentenceEnd, {0, 12}},
      {22, TTextBoundary::SentenceEnd, {19, 24}},
      {5, TTextBoundary::LineStart, {0, 13}},
      {13, TTextBoundary::LineStart, {13, 20}},  // the break belongs to the line it ends
      {19, TTextBoundary::LineStart, {13, 20}},
      {28, TTextBoundary::LineStart, {20, 28}},
      {15, TTextBoundary::LineEnd, {13, 19}},
      {22, TTextBoundary::LineEnd, {19, 28}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(static_cast<int>(c.boundary)));
    TTextRange range;
    ASSERT_TRUE(TextAtOffset(text, lines, c.offset, c.boundary, range));
    EXPECT_EQ(range, c.range);
  }
  TTextRange range;
  // Offset 28, the end of the text, is still valid, so 29 is the first one refused.
  for (int bad : {-1, 29, 1 << 30}) {
    EXPECT_FALSE(TextAtOffset(text, lines, bad, TTextBoundary::WordStart, range));
    EXPECT_FALSE(StringAtOffset(text, lines, bad, TTextGranularity::Paragraph, range));
  }
  ASSERT_TRUE(StringAtOffset(text, lines, 3, TTextGranularity::Paragraph, range));
  // The paragraph spans both shown lines, since the wrap at 13 does not end it, and it includes
  // its line feed at 19.
  EXPECT_EQ(range, (TTextRange{0, 20}));
  // Nothing but blanks, and nothing at all.
  ASSERT_TRUE(TextAtOffset("   ", {0}, 1, TTextBoundary::WordStart, range));
  // With no word to find, the piece is the whole text rather than a failure.
  EXPECT_EQ(range, (TTextRange{0, 3}));
  ASSERT_TRUE(TextAtOffset("", {0}, 0, TTextBoundary::SentenceEnd, range));
  EXPECT_EQ(range, (TTextRange{0, 0}));
}

TEST(TextUnits, MovingByWordsStopsAtWordEndsForwardAndWordStartsBack) {
  // "łapie": a Polish letter is a letter too.
  const std::string text =
      "Ala ma kota.\nKot  \xB3"
      "apie";
  struct TCase {
    int from;
    int next;
    int previous;
  };
  const TCase cases[] = {
      {0, 3, 0},     // the text's start stops the way back
      {1, 3, 0},     // inside a word: to its own ends
      {3, 6, 0},     // on a blank after a word
      {6, 11, 4},    // at a word's end
      {11, 16, 7},   // the full stop and the line break are no words
      {16, 23, 13},  // two blanks are crossed as one gap
      {23, 23, 18},  // the text's end stops the way forward
      {-5, 3, 0},    // a place outside the text is taken as its nearest end
      {99, 23, 18},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(NextWordEnd(text, c.from), c.next);
    EXPECT_EQ(PreviousWordStart(text, c.from), c.previous);
  }
  EXPECT_EQ(NextWordEnd("", 0), 0);
  EXPECT_EQ(PreviousWordStart("", 0), 0);
}

// A test names keys by their virtual keys; the screen reader hears them by keysyms, which the
// headless backend gives them as a real keyboard would.
TEST(AccessibleKeys, EveryKeyComesWithAKeysymWhereTheTestGaveNone) {
  struct TCase {
    uint16_t key;
    uint32_t shift;
    std::string text;
    uint32_t given;
    uint32_t keysym;
  };
  const TCase cases[] = {
      {'K', 0, "", 0, 'k'},
      {'K', ssShift, "", 0, 'K'},
      {'K', 0, "k", 0, 'k'},
      {'A', 0, "\xB9", 0, 0x01000105},  // ą, typed with AltGr
      {'7', 0, "", 0, '7'},
      {VK::Return, 0, "", 0, 0xFF0D},
      {VK::Back, 0, "", 0, 0xFF08},
      {VK::Tab, ssShift, "", 0, 0xFE20},
      {VK::F10, ssShift, "", 0, 0xFFC7},
      {VK::Down, 0, "", 0, 0xFF54},
      {VK::Control, ssCtrl, "", 0, 0xFFE3},
      {VK::Apps, 0, "", 0, 0xFF67},
      {VK::Space, 0, " ", 0, 0x20},
      {'K', 0, "", 0x1234, 0x1234},  // the backend's own stays
      {0x6B, 0, "", 0, 0xFFAB},      // KP_Add
      {0x63, 0, "", 0, 0xFFB3},      // KP_3
      {0xBA, 0, "", 0, ';'},
      {0x14, 0, "", 0, 0xFFE5},  // Caps_Lock
      {0xFE, 0, "", 0, 0},
  };
  THeadlessBackend backend;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    for (const TInputEvent::Kind kind : {TInputEvent::KeyDown, TInputEvent::KeyUp}) {
      TInputEvent key;
      key.kind = kind;
      key.key = c.key;
      key.shift = static_cast<TShiftState>(c.shift);
      key.text = c.text;
      key.keysym = c.given;
      backend.Post(key);
      TInputEvent heard;
      ASSERT_TRUE(backend.WaitEvent(heard, 0, {}));
      EXPECT_EQ(heard.keysym, c.keysym);
    }
  }
}

// Runs the main form with the bridge started. The root belongs to the bridge, while frame, the
// root's first child, is a reference of the fixture's own and is released before the bridge stops.
class AccessibleObjects : public TMainFormTest {
 protected:
  void SetUp() override {
    TMainFormTest::SetUp();
    app.Backend().RunFor(3000);
    root = StartAccessibleObjects(Application);
    ASSERT_NE(root, nullptr);
    frame = atk_object_ref_accessible_child(root, 0);
  }
  void TearDown() override {
    // Still null when SetUp stopped at its assertion.
    if (frame != nullptr) g_object_unref(frame);
    StopAccessibilityBridge();
    TMainFormTest::TearDown();
  }
  // A direct child of the window by role and name; the reference stays with the bridge.
  AtkObject* Child(AtkRole role, const char* name) {
    for (int i = 0; i < atk_object_get_n_accessible_children(frame); ++i) {
      AtkObject* c = atk_object_ref_accessible_child(frame, i);
      // Dropped at once, so the pointer lasts only as long as the bridge keeps the object. A test
      // that outlives the control must take a reference itself.
      g_object_unref(c);
      if (atk_object_get_role(c) == role && std::string(atk_object_get_name(c)) == name) return c;
    }
    ADD_FAILURE() << "no " << name;
    return nullptr;
  }
  static bool Has(AtkObject* object, AtkStateType state) {
    // The state set comes with a reference for the caller, so it is released before returning.
    AtkStateSet* set = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(set, state);
    g_object_unref(set);
    return has;
  }
  // Takes over a string that ATK allocated and frees it. Null turns into "<null>", so a test that
  // expects an empty string fails when there is none at all.
  static std::string Take(gchar* s) {
    std::string out = s != nullptr ? s : "<null>";
    g_free(s);
    return out;
  }
  void Type(uint16_t key, const std::string& text) {
    KeyEvent(TInputEvent::KeyDown, key);
    TypeText(text);
    KeyEvent(TInputEvent::KeyUp, key);
  }

  AtkObject* root = nullptr;
  AtkObject* frame = nullptr;
};

// Screen readers tell toolkits apart by name and version; the version is the program's own.
TEST_F(AccessibleObjects, TheToolkitIsTheProgramAtItsVersion) {
  EXPECT_STREQ(atk_get_toolkit_name(), "onirka");
  EXPECT_STREQ(atk_get_toolkit_version(), ONIRKA_VERSION);
  EXPECT_EQ(atk_get_root(), root);
}

// The copied event keeps only a pointer to its string, so the characters are copied into strings,
// at the same index as the event.
struct THeard {
  std::vector<AtkKeyEventStruct> events;
  std::vector<std::string> strings;
  bool consume = false;
};

gint Snoop(AtkKeyEventStruct* event, gpointer data) {
  auto* heard = static_cast<THeard*>(data);
  heard->events.push_back(*event);
  heard->strings.emplace_back(event->string != nullptr ? event->string : "");
  // A non-zero answer tells ATK that the listener keeps the key.
  return heard->consume;
}

TEST_F(AccessibleObjects, KeysReachListenersFirstAndAKeptKeyTypesNothing) {
  THeard heard;
  const guint id = atk_add_key_event_listener(Snoop, &heard);
  Type('K', "k");
  // Type makes three calls but two events are heard: the text arrives as the string of the press.
  ASSERT_EQ(heard.events.size(), 2u);
  EXPECT_EQ(heard.events[0].type, ATK_KEY_EVENT_PRESS);
  EXPECT_EQ(heard.events[1].type, ATK_KEY_EVENT_RELEASE);
  EXPECT_EQ(heard.events[0].keyval, static_cast<guint>('k'));
  EXPECT_EQ(heard.strings[0], "k");
  // The field shows a capital, while the listener heard the "k" that was typed.
  EXPECT_EQ(Form1->szuk->Text(), "K");

  heard.consume = true;
  Type('O', "o");
  EXPECT_EQ(Form1->szuk->Text(), "K");  // the screen reader kept it: the field never saw it
  // A key that types nothing is heard by its name, with the keyboard's own code for it as the
  // backend gave it.
  TInputEvent returnKey;
  // Filled in by hand to give it a keycode, which the keys sent through Type do not have.
  returnKey.kind = TInputEvent::KeyDown;
  returnKey.key = VK::Return;
  returnKey.shift = ssShift | ssCtrl;
  returnKey.keycode = 36;
  app.Backend().Deliver(returnKey);
  EXPECT_EQ(heard.strings.back(), "Return");
  // 1 for Shift plus 4 for Control.
  EXPECT_EQ(heard.events.back().state, 5u);  // ShiftMask | ControlMask
  EXPECT_EQ(heard.events.back().keycode, 36u);
  EXPECT_EQ(heard.events[0].keycode, 0u);  // none given

  // consume is still true, so a listener left in place would keep the T from the field and the
  // text would stay at "K".
  atk_remove_key_event_listener(id);
  heard.events.clear();
  Type('T', "t");
  EXPECT_TRUE(heard.events.empty());
  EXPECT_EQ(Form1->szuk->Text(), "KT");
}

// Stores the number that came with a signal. The caret test reads it as the new offset; the typing
// test only checks that nothing was stored.
void CountSignal(AtkObject*, gint value, gpointer data) {
  static_cast<std::vector<int>*>(data)->push_back(value);
}

TEST_F(AccessibleObjects, PaneHasACaretForTheScreenReaderThatMovesByShownLines) {
  Type('K', "k");
  Type('O', "o");
  Type('T', "t");
  AtkObject* pane = Child(ATK_ROLE_TEXT, "Opis:");
  AtkText* text = ATK_TEXT(pane);
  EXPECT_EQ(atk_text_get_caret_offset(text), -1);  // no focus, no caret
  std::vector<int> moves;
  g_signal_connect(pane, "text-caret-moved", G_CALLBACK(CountSignal), &moves);
  // The caret appears with the focus, at offset 0, which is where the steps below start from.
  Form1->wyn->SetFocus();
  Run();
  EXPECT_EQ(atk_text_get_caret_offset(text), 0);
  gint start = 0;
  gint end = 0;
  // The end of this line is also the start of the second one. It is kept in end for the checks
  // further down, which is why the calls for the neighbouring lines write to nextStart and
  // nextEnd.
  const std::string first =
      Take(atk_text_get_string_at_offset(text, 0, ATK_TEXT_GRANULARITY_LINE, &start, &end));
  // Line leaves out the paragraph's break, but the text given to a screen reader includes it as a
  // character.
  ASSERT_EQ(first, Cp1250ToUtf8(Form1->wyn->Line(0)) + "\n");  // "OPIS: KOT" ends a paragraph
  ASSERT_GT(Form1->wyn->LineCount(), 3);
  // The lines next to one, as older screen readers ask for them.
  gint nextStart = 0;
  gint nextEnd = 0;
  const std::string second = Take(
      atk_text_get_text_after_offset(text, 0, ATK_TEXT_BOUNDARY_LINE_START, &nextStart, &nextEnd));
  EXPECT_EQ(nextStart, end);
  // The second line may end in a wrap or in a break, so a line feed is expected only where the
  // answer has one; the rest must match exactly.
  EXPECT_EQ(second, Cp1250ToUtf8(Form1->wyn->Line(1)) + (second.ends_with("\n") ? "\n" : ""));
  // nextStart goes in by value as the offset and is then overwritten with the start of the piece
  // found.
  EXPECT_EQ(Take(atk_text_get_text_before_offset(text, nextStart, ATK_TEXT_BOUNDARY_LINE_START,
                                                 &nextStart, &nextEnd)),
            first);
  // Nothing lies before the first line, and the answer is an empty string, not null.
  EXPECT_EQ(Take(atk_text_get_text_before_offset(text, 0, ATK_TEXT_BOUNDARY_LINE_START, &nextStart,
                                                 &nextEnd)),
            "");
  Press(VK::Down);
  // One line down from offset 0 is the start of the second shown line, and the last signal must
  // carry the same offset.
  EXPECT_EQ(atk_text_get_caret_offset(text), end);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), end);
  Press(VK::End, ssCtrl);
  // The caret can stand behind the last character, so its highest offset equals the character
  // count.
  EXPECT_EQ(atk_text_get_caret_offset(text), atk_text_get_character_count(text));
  Press(VK::Home, ssCtrl);
  EXPECT_EQ(atk_text_get_caret_offset(text), 0);
  // Lines by both calls, and each line's characters on one row of the screen.
  for (int line = 0, offset = 0; line < Form1->wyn->LineCount(); ++line) {
    SCOPED_TRACE(line);
    const std::string old =
        Take(atk_text_get_text_at_offset(text, offset, ATK_TEXT_BOUNDARY_LINE_START, &start, &end));
    // offset takes over end after each line, so this also proves that the lines follow each other
    // without a gap or an overlap.
    EXPECT_EQ(start, offset);
    gint x0, y0, w0, h0, x1, y1, w1, h1;
    atk_text_get_character_extents(text, start, &x0, &y0, &w0, &h0, ATK_XY_SCREEN);
    // The last character of a line that ends a paragraph is the break itself, and it too must have
    // a place on that line's row.
    atk_text_get_character_extents(text, end - 1, &x1, &y1, &w1, &h1, ATK_XY_SCREEN);
    EXPECT_EQ(y0, y1);
    EXPECT_GT(w0, 0);
    // Needs two characters on the line, the break included, so it holds only while no shown line
    // is a lone break.
    EXPECT_LT(x0, x1);
    offset = end;
  }
}

// Every key that moves the pane's caret says so, whether or not it also scrolls the pane, and
// the caret lands where a text view's would: the unit a screen reader then asks for is the one
// the key reached.
TEST_F(AccessibleObjects, EveryCaretMoveInThePaneIsToldAndReadsTheUnitItReached) {
  // Three short lines that fit the pane: no key scrolls it, only the caret moves.
  Form1->wyn->SetText("Ala ma kota.\r\nKot ma Ale.\r\nKoniec");
  Form1->wyn->SetFocus();
  app.Backend().RunFor(1);  // a turn of the loop: the bridge takes note of the pane
  AtkObject* pane = Child(ATK_ROLE_TEXT, "Opis:");
  AtkText* text = ATK_TEXT(pane);
  ASSERT_EQ(atk_text_get_caret_offset(text), 0);
  std::vector<int> moves;
  g_signal_connect(pane, "text-caret-moved", G_CALLBACK(CountSignal), &moves);
  struct TCase {
    uint16_t key;
    TShiftState shift;
    int caret;  // -1: the caret cannot move, and nothing is told
    AtkTextGranularity unit;
    const char* piece;
  };
  const TCase cases[] = {
      {VK::Down, 0, 13, ATK_TEXT_GRANULARITY_LINE, "Kot ma Ale.\n"},
      {VK::Right, 0, 14, ATK_TEXT_GRANULARITY_CHAR, "o"},
      {VK::Right, ssCtrl, 16, ATK_TEXT_GRANULARITY_WORD, "Kot "},
      {VK::Right, ssCtrl, 19, ATK_TEXT_GRANULARITY_WORD, "ma "},
      {VK::Left, ssCtrl, 17, ATK_TEXT_GRANULARITY_WORD, "ma "},
      {VK::Left, ssCtrl, 13, ATK_TEXT_GRANULARITY_WORD, "Kot "},
      {VK::Left, ssCtrl, 7, ATK_TEXT_GRANULARITY_WORD, "kota.\n"},
      {VK::Up, 0, -1, ATK_TEXT_GRANULARITY_LINE, "Ala ma kota.\n"},  // already the first line
      {VK::End, 0, 12, ATK_TEXT_GRANULARITY_CHAR, "\n"},
      {VK::Left, 0, 11, ATK_TEXT_GRANULARITY_CHAR, "."},
      {VK::Home, 0, 0, ATK_TEXT_GRANULARITY_CHAR, "A"},
      {VK::Left, 0, -1, ATK_TEXT_GRANULARITY_CHAR, "A"},
      {VK::End, ssCtrl, 31, ATK_TEXT_GRANULARITY_LINE, "Koniec"},
      {VK::Up, 0, 19, ATK_TEXT_GRANULARITY_LINE, "Kot ma Ale.\n"},  // the column stays
      {VK::Home, ssCtrl, 0, ATK_TEXT_GRANULARITY_LINE, "Ala ma kota.\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.shift != 0 ? " with Ctrl" : "") + " to " +
                 std::to_string(c.caret));
    const size_t told = moves.size();
    const int before = atk_text_get_caret_offset(text);
    Press(c.key, c.shift);
    const int caret = c.caret >= 0 ? c.caret : before;
    EXPECT_EQ(atk_text_get_caret_offset(text), caret);
    EXPECT_EQ(Form1->wyn->TopLine(), 0) << "the lines fit: nothing scrolled";
    if (c.caret >= 0) {
      ASSERT_EQ(moves.size(), told + 1);
      EXPECT_EQ(moves.back(), caret);
    } else {
      EXPECT_EQ(moves.size(), told);
    }
    gint start = 0;
    gint end = 0;
    EXPECT_EQ(Take(atk_text_get_string_at_offset(text, caret, c.unit, &start, &end)), c.piece);
  }
}

// Copies the text into a std::string, as the pointer belongs to the emitter of the signal.
void Announced(AtkObject*, gchar* text, gpointer data) {
  static_cast<std::vector<std::string>*>(data)->push_back(text);
}

TEST_F(AccessibleObjects, TypingSaysTheFoundSymbolOnTheFieldAndMovesNoFocus) {
  AtkObject* field = Child(ATK_ROLE_ENTRY, "Szukaj:");
  AtkObject* list = Child(ATK_ROLE_TABLE, "Wyniki szukania:");
  EXPECT_TRUE(Has(list, ATK_STATE_MANAGES_DESCENDANTS));
  std::vector<std::string> said;
  std::vector<std::string> described;
  std::vector<int> focusMoves;
  g_signal_connect(field, "announcement", G_CALLBACK(Announced), &said);
  // Older screen readers hear the description change instead, the first one of a run included.
  g_signal_connect(
      field, "property-change::accessible-description",
      G_CALLBACK(+[](AtkObject* object, gpointer, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->push_back(atk_object_get_description(object));
      }),
      &described);
  g_signal_connect(list, "active-descendant-changed", G_CALLBACK(CountSignal), &focusMoves);
  Type('K', "k");
  ASSERT_EQ(said, std::vector<std::string>{"KABARET"});
  EXPECT_EQ(described, said);
  Type('O', "o");
  Type('T', "t");
  EXPECT_EQ(said.back(), "KOT");
  EXPECT_EQ(described, said);
  EXPECT_STREQ(atk_object_get_description(field), "KOT");
  EXPECT_TRUE(focusMoves.empty());
  EXPECT_TRUE(Has(field, ATK_STATE_FOCUSED));
  // Only the rows on the screen show; the point on one finds it.
  const int found = Form1->szuklist->ItemIndex();
  AtkObject* item = atk_object_ref_accessible_child(list, found);
  AtkObject* far = atk_object_ref_accessible_child(list, found > 100 ? 0 : 2000);
  EXPECT_TRUE(Has(item, ATK_STATE_SHOWING));
  EXPECT_FALSE(Has(far, ATK_STATE_SHOWING));
  EXPECT_FALSE(Has(far, ATK_STATE_VISIBLE));
  gint x, y, w, h;
  atk_component_get_extents(ATK_COMPONENT(item), &x, &y, &w, &h, ATK_XY_SCREEN);
  AtkObject* hit =
      atk_component_ref_accessible_at_point(ATK_COMPONENT(list), x + 1, y + h / 2, ATK_XY_SCREEN);
  EXPECT_EQ(hit, item);
  if (hit != nullptr) g_object_unref(hit);
  g_object_unref(far);
  g_object_unref(item);
}

// The list is a table of one column: a screen reader asks it for its rows, which costs one call,
// where it would fetch a list's 2832 items one by one to count them. Each row is the item.
TEST_F(AccessibleObjects, TheListIsATableOfOneColumnThatCountsItsRowsAtOnce) {
  AtkObject* list = Child(ATK_ROLE_TABLE, "Wyniki szukania:");
  ASSERT_TRUE(ATK_IS_TABLE(list));
  AtkTable* table = ATK_TABLE(list);
  EXPECT_EQ(atk_table_get_n_rows(table), 2832);
  EXPECT_EQ(atk_table_get_n_columns(table), 1);
  EXPECT_EQ(atk_object_get_n_accessible_children(list), 2832);
  Type('K', "k");
  Type('O', "o");
  Type('T', "t");
  const int found = Form1->szuklist->ItemIndex();
  AtkObject* cell = atk_table_ref_at(table, found, 0);
  AtkObject* child = atk_object_ref_accessible_child(list, found);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell, child);
  EXPECT_EQ(atk_object_get_role(cell), ATK_ROLE_TABLE_CELL);
  EXPECT_STREQ(atk_object_get_name(cell), "KOT");
  EXPECT_EQ(atk_table_get_index_at(table, found, 0), found);
  EXPECT_EQ(atk_table_get_row_at_index(table, found), found);
  EXPECT_EQ(atk_table_get_column_at_index(table, found), 0);
  EXPECT_TRUE(atk_table_is_row_selected(table, found));
  EXPECT_FALSE(atk_table_is_row_selected(table, found + 1));
  gint* rows = nullptr;
  ASSERT_EQ(atk_table_get_selected_rows(table, &rows), 1);
  EXPECT_EQ(rows[0], found);
  g_free(rows);
  // Rows and columns outside the table are nothing.
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{
           {-1, 0}, {2832, 0}, {0, 1}, {0, -1}, {INT_MAX, 0}, {INT_MIN, INT_MIN}}) {
    EXPECT_EQ(atk_table_ref_at(table, row, column), nullptr) << row << " " << column;
    EXPECT_EQ(atk_table_get_index_at(table, row, column), -1);
    EXPECT_FALSE(atk_table_is_selected(table, row, column));
  }
  g_object_unref(child);
  g_object_unref(cell);
}

TEST_F(AccessibleObjects, FieldSelectionIsTold) {
  AtkObject* field = Child(ATK_ROLE_ENTRY, "Szukaj:");
  int selectionChanges = 0;
  // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast.
  g_signal_connect(field, "text-selection-changed",
                   G_CALLBACK(+[](AtkObject*, gpointer data) { ++*static_cast<int*>(data); }),
                   &selectionChanges);
  Type('K', "k");
  Type('O', "o");
  EXPECT_EQ(atk_text_get_n_selections(ATK_TEXT(field)), 0);
  // Selects backwards from the caret behind "KO". The range is still told as 0 to 2, from low to
  // high, while the caret stands at its start.
  Press(VK::Home, ssShift);
  EXPECT_EQ(atk_text_get_n_selections(ATK_TEXT(field)), 1);
  gint start = -1;
  gint end = -1;
  EXPECT_EQ(Take(atk_text_get_selection(ATK_TEXT(field), 0, &start, &end)), "KO");
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2);
  EXPECT_EQ(atk_text_get_caret_offset(ATK_TEXT(field)), 0);
  // The signal was connected before the typing, so a count of one also shows that the two letters
  // raised none.
  EXPECT_EQ(selectionChanges, 1);
}

// Every object answers every call, whatever the numbers: an empty or false answer, never a
// crash.
TEST_F(AccessibleObjects, HostileCallsGetEmptyAnswers) {
  const int bad[] = {-1, -2147483647 - 1, 2147483647, 1000000};
  std::vector<AtkObject*> objects = {root, frame};
  for (int i = 0; i < atk_object_get_n_accessible_children(frame); ++i) {
    AtkObject* c = atk_object_ref_accessible_child(frame, i);
    objects.push_back(c);
    g_object_unref(c);
  }
  AtkObject* list = Child(ATK_ROLE_TABLE, "Wyniki szukania:");
  AtkObject* item = atk_object_ref_accessible_child(list, 2831);
  objects.push_back(item);
  for (int b : bad) EXPECT_EQ(atk_object_ref_accessible_child(list, b), nullptr);
  for (AtkObject* object : objects) {
    SCOPED_TRACE(atk_object_get_name(object) != nullptr ? atk_object_get_name(object) : "");
    for (int b : bad) EXPECT_EQ(atk_object_ref_accessible_child(object, b), nullptr);
    if (ATK_IS_TEXT(object)) {
      AtkText* text = ATK_TEXT(object);
      for (int b : bad) {
        gint start = 0;
        gint end = 0;
        for (int unit = -1; unit < 9; ++unit) {
          EXPECT_EQ(Take(atk_text_get_string_at_offset(
                        text, b, static_cast<AtkTextGranularity>(unit), &start, &end)),
                    "");
          EXPECT_EQ(Take(atk_text_get_text_at_offset(text, b, static_cast<AtkTextBoundary>(unit),
                                                     &start, &end)),
                    "");
        }
        EXPECT_EQ(atk_text_get_character_at_offset(text, b), 0u);
        gint x, y, w, h;
        atk_text_get_character_extents(text, b, &x, &y, &w, &h, ATK_XY_SCREEN);
        EXPECT_EQ(w, b < 0 ? -1 : 0) << b;  // ATK answers a negative offset itself
        Take(atk_text_get_text(text, b, b == INT_MIN ? INT_MAX : -b));
        Take(atk_text_get_selection(text, b, &start, &end));
        EXPECT_FALSE(atk_text_set_caret_offset(text, b));
        EXPECT_FALSE(atk_text_set_selection(text, 0, b, 0));
        EXPECT_FALSE(atk_text_remove_selection(text, b));
        EXPECT_EQ(atk_text_get_offset_at_point(text, b, b, ATK_XY_SCREEN), -1);
      }
      // A known granularity with an offset past the end is empty too.
      EXPECT_EQ(Take(atk_text_get_string_at_offset(text, 1000000, ATK_TEXT_GRANULARITY_WORD,
                                                   nullptr, nullptr)),
                "");
    }
    if (ATK_IS_SELECTION(object)) {
      for (int b : bad) {
        EXPECT_FALSE(atk_selection_add_selection(ATK_SELECTION(object), b));
        EXPECT_EQ(atk_selection_ref_selection(ATK_SELECTION(object), b), nullptr);
        EXPECT_FALSE(atk_selection_is_child_selected(ATK_SELECTION(object), b));
      }
    }
    if (ATK_IS_ACTION(object)) {
      for (int b : bad) {
        EXPECT_FALSE(atk_action_do_action(ATK_ACTION(object), b));
        EXPECT_EQ(atk_action_get_name(ATK_ACTION(object), b), nullptr);
      }
    }
    if (ATK_IS_COMPONENT(object)) {
      for (int b : bad) {
        AtkObject* at =
            atk_component_ref_accessible_at_point(ATK_COMPONENT(object), b, b, ATK_XY_SCREEN);
        EXPECT_EQ(at, nullptr);
      }
    }
  }
  g_object_unref(item);
  Run();
  EXPECT_EQ(Form1->szuk->Text(), "");
}

// What the bridge tells of the message boxes, as the bus bridge hears it: it hooks the signals
// of ATK's objects and windows through the toolkit, and hears each with the object's role and
// what the signal carries, in order.
class TBoxSignals {
 public:
  TBoxSignals() {
    current = this;
    for (const char* type : {"Atk:AtkWindow:create", "Atk:AtkWindow:activate",
                             "Atk:AtkWindow:deactivate", "Atk:AtkWindow:destroy",
                             "Atk:AtkObject:children-changed", "Atk:AtkObject:state-change"}) {
      const guint id = atk_add_global_event_listener(Heard, type);
      EXPECT_NE(id, 0u) << type;
      ids_.push_back(id);
    }
  }
  ~TBoxSignals() {
    for (guint id : ids_) atk_remove_global_event_listener(id);
    current = nullptr;
  }
  // The signals told of the boxes' pieces and of the application's children since the last call.
  std::vector<std::string> Take() { return std::exchange(heard_, {}); }

 private:
  static gboolean Heard(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer) {
    AtkObject* object = ATK_OBJECT(g_value_get_object(&values[0]));
    const AtkRole role = atk_object_get_role(object);
    AtkObject* parent = atk_object_get_parent(object);
    const bool inBox = parent != nullptr && atk_object_get_role(parent) == ATK_ROLE_ALERT;
    if (current == nullptr ||
        (role != ATK_ROLE_APPLICATION && role != ATK_ROLE_ALERT && role != ATK_ROLE_FRAME &&
         !(role == ATK_ROLE_PUSH_BUTTON && inBox))) {
      return TRUE;
    }
    GSignalQuery query;
    g_signal_query(hint->signal_id, &query);
    std::string heard = std::string(atk_role_get_name(role)) + " " + query.signal_name;
    if (hint->detail != 0) heard += std::string(":") + g_quark_to_string(hint->detail);
    if (std::string(query.signal_name) == "state-change" && count >= 3) {
      heard += std::string(" ") + g_value_get_string(&values[1]) +
               (g_value_get_boolean(&values[2]) ? " on" : " off");
    }
    if (std::string(query.signal_name) == "children-changed" && count >= 3) {
      AtkObject* child = ATK_OBJECT(g_value_get_pointer(&values[2]));
      heard += std::string(" ") + atk_role_get_name(atk_object_get_role(child));
    }
    current->heard_.push_back(heard);
    return TRUE;
  }

  static inline TBoxSignals* current = nullptr;
  std::vector<guint> ids_;
  std::vector<std::string> heard_;
};

class AlertBoxes : public TMainFormTest {
 protected:
  // The program's start, in its splash.
  void SetUp() override {
    TMainFormTest::SetUp();
    app.Backend().SetDialogLifetime(1000);
  }
  void TearDown() override {
    signals.reset();
    StopAccessibilityBridge();
    TMainFormTest::TearDown();
  }
  // The bridge, and the bus bridge's hooks once it knows of a screen reader: some turns later.
  AtkObject* Start() {
    AtkObject* root = StartAccessibleObjects(Application);
    signals = std::make_unique<TBoxSignals>();
    return root;
  }
  // The alert of each open box, bottom first, as a screen reader finds them.
  static std::vector<AtkObject*> Alerts(AtkObject* root) {
    std::vector<AtkObject*> alerts;
    for (int i = 0; i < atk_object_get_n_accessible_children(root); ++i) {
      AtkObject* c = atk_object_ref_accessible_child(root, i);
      g_object_unref(c);
      if (atk_object_get_role(c) == ATK_ROLE_ALERT) alerts.push_back(c);
    }
    return alerts;
  }
  static std::string TextOfAlert(AtkObject* alert) {
    for (int i = 0; i < atk_object_get_n_accessible_children(alert); ++i) {
      AtkObject* c = atk_object_ref_accessible_child(alert, i);
      g_object_unref(c);
      if (atk_object_get_role(c) == ATK_ROLE_LABEL) return atk_object_get_name(c);
    }
    return {};
  }
  static bool Has(AtkObject* object, AtkStateType state) {
    AtkStateSet* set = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(set, state);
    g_object_unref(set);
    return has;
  }

  std::unique_ptr<TBoxSignals> signals;
  // A new window, told in the order a screen reader reads it: there, created, shown, and given
  // the keyboard.
  const std::vector<std::string> shown = {
      "application children-changed:add alert",
      "alert create",
      "alert state-change:visible visible on",
      "alert state-change:showing showing on",
      "alert activate",
      "alert state-change:active active on",
      "push button state-change:focused focused on",
  };
};

// The bridge may come while a box already shows (a failed start's, while the bus is still being
// asked), and the bus bridge listens only some turns later: the box is told of then, as if it
// had just shown.
TEST_F(AlertBoxes, ABoxThatShowedBeforeTheBridgeListenedIsToldOfOnceItDoes) {
  app.Backend().RunFor(3000);
  AtkObject* root = nullptr;
  std::vector<std::string> atStart, heard;
  std::string said;
  TOnceInTheLoop start([&] {
    root = Start();
    atStart = signals->Take();
    // The box is there to be read at once, told of or not.
    const std::vector<AtkObject*> alerts = Alerts(root);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_STREQ(atk_object_get_name(alerts[0]), "Onirka");
    said = TextOfAlert(alerts[0]);
    EXPECT_TRUE(Has(alerts[0], ATK_STATE_ACTIVE));
    TOnceInTheLoop next([&] { heard = signals->Take(); });
    app.Backend().RunFor(1);
  });
  Application.ShowException("Cannot create file /nowhere/indata.tmp");
  EXPECT_TRUE(atStart.empty()) << "told before the bus bridge could send it";
  EXPECT_EQ(heard, shown);
  EXPECT_EQ(said, "Cannot create file /nowhere/indata.tmp.");
  const std::vector<std::string> closed = signals->Take();
  ASSERT_FALSE(closed.empty());
  EXPECT_EQ(closed.front(), "alert deactivate");
  EXPECT_NE(std::find(closed.begin(), closed.end(), "application children-changed:remove alert"),
            closed.end());
  EXPECT_TRUE(Alerts(root).empty());
}

// A second box covers the first and takes the keyboard; once it closes the first has it back,
// and is activated again as its user now faces it.
TEST_F(AlertBoxes, TheBoxUnderAClosedOneIsActiveAgain) {
  app.Backend().RunFor(3000);
  AtkObject* root = Start();
  app.Backend().RunFor(1);
  signals->Take();
  std::vector<std::string> first, second, back;
  bool firstActiveUnder = true;
  TOnceInTheLoop inFirst([&] {
    first = signals->Take();
    TOnceInTheLoop inSecond([&] {
      second = signals->Take();
      firstActiveUnder = Has(Alerts(root)[0], ATK_STATE_ACTIVE);
      EXPECT_TRUE(Has(Alerts(root)[1], ATK_STATE_ACTIVE));
    });
    Application.ShowException("Cannot focus a disabled or invisible window");
    back = signals->Take();
    ASSERT_EQ(Alerts(root).size(), 1u);
    EXPECT_EQ(TextOfAlert(Alerts(root)[0]), "Cannot create file /nowhere/indata.tmp.");
    EXPECT_TRUE(Has(Alerts(root)[0], ATK_STATE_ACTIVE));
  });
  Application.ShowException("Cannot create file /nowhere/indata.tmp");
  EXPECT_EQ(first, shown);
  std::vector<std::string> covered = {"alert deactivate", "alert state-change:active active off",
                                      "push button state-change:focused focused off"};
  covered.insert(covered.end(), shown.begin(), shown.end());
  EXPECT_EQ(second, covered);
  EXPECT_FALSE(firstActiveUnder);
  ASSERT_GE(back.size(), 3u);
  EXPECT_EQ(back.front(), "alert deactivate");
  EXPECT_EQ(std::vector<std::string>(back.end() - 3, back.end()),
            std::vector<std::string>(shown.end() - 3, shown.end()));
}

// The splash takes no input, but its window is active: a screen reader that begins to listen
// then hears the window at once, not only at the reveal three seconds on.
TEST_F(AlertBoxes, AWindowAlreadyActiveIsToldOfOnceTheBusBridgeListens) {
  app.Backend().RunFor(100);
  ASSERT_TRUE(Form1->Active());
  ASSERT_FALSE(Form1->szuk->Showing());
  Start();
  app.Backend().RunFor(1);
  const std::vector<std::string> heard = signals->Take();
  EXPECT_EQ(heard,
            (std::vector<std::string>{"frame activate", "frame state-change:active active on"}));
}

// The splash's end is the program's news: its window is told of again, as if just activated,
// once, and only while it has the keyboard.
TEST_F(AlertBoxes, TheRevealTellsTheActiveWindowAgainOnce) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active" : "in the background");
    TearDown();
    SetUp();
    app.Backend().RunFor(100);
    Start();
    app.Backend().RunFor(1);
    if (!active) Send(TInputEvent::Deactivated);
    signals->Take();
    app.Backend().RunFor(3000);
    ASSERT_TRUE(Form1->szuk->Showing());
    const std::vector<std::string> heard = signals->Take();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "frame activate"), active ? 1 : 0);
    app.Backend().RunFor(3000);
    EXPECT_TRUE(signals->Take().empty());
  }
}

// A control of any role that counts what a screen reader asked of it.
class TProbe : public TWinControl {
 public:
  TProbe(TAccessibleRole role, int& calls) : TWinControl(nullptr), role_(role), calls_(calls) {
    SetAccessibleName("sonda");
  }
  TAccessibleRole AccessibleRole() const override { return role_; }
  // Long enough for the caret at 1 and the selection from 0 to 2 that the cases ask for.
  std::string AccessibleText() const override { return "abc"; }
  // Only the list and the menu have items; with three of them, index 1 is valid.
  int AccessibleItemCount() const override { return HasItems() ? 3 : 0; }
  std::string AccessibleItem(int) const override { return "x"; }
  TAccessibleRole AccessibleItemRole(int) const override {
    return role_ == TAccessibleRole::PopupMenu ? TAccessibleRole::MenuItem
                                               : TAccessibleRole::ListItem;
  }
  bool AcceptsFocus() const override { return true; }
  // Counts the request instead of moving the form's focus.
  void SetFocus() override { ++calls_; }
  // Counts and answers true in one expression, as the count is above 0 after the increment.
  bool AccessibleAction() override { return ++calls_ != 0; }
  bool AccessibleItemAction(int) override { return ++calls_ != 0; }
  void AccessibleSelectItem(int) override { ++calls_; }
  bool AccessibleSetSelection(int, int) override { return ++calls_ != 0; }

 private:
  bool HasItems() const {
    return role_ == TAccessibleRole::List || role_ == TAccessibleRole::PopupMenu;
  }
  TAccessibleRole role_;
  // A reference to the test's own counter, which can still be read once the probe is deleted.
  int& calls_;
};

// What a client asks for is done on a later turn of the loop. A control destroyed in between
// takes its request with it: the loop turns without a call into what is left of it.
TEST_F(AccessibleObjects, RequestsForAControlGoneBeforeTheLoopTurnsDoNothing) {
  struct TCase {
    const char* request;
    TAccessibleRole role;
    AtkRole atkRole;
    std::function<gboolean(AtkObject*)> ask;
  };
  const TCase cases[] = {
      {"click", TAccessibleRole::PushButton, ATK_ROLE_PUSH_BUTTON,
       [](AtkObject* o) { return atk_action_do_action(ATK_ACTION(o), 0); }},
      {"focus", TAccessibleRole::Entry, ATK_ROLE_ENTRY,
       [](AtkObject* o) { return atk_component_grab_focus(ATK_COMPONENT(o)); }},
      {"caret", TAccessibleRole::Entry, ATK_ROLE_ENTRY,
       [](AtkObject* o) { return atk_text_set_caret_offset(ATK_TEXT(o), 1); }},
      {"text selection", TAccessibleRole::Entry, ATK_ROLE_ENTRY,
       [](AtkObject* o) { return atk_text_set_selection(ATK_TEXT(o), 0, 0, 2); }},
      {"list selection", TAccessibleRole::List, ATK_ROLE_TABLE,
       [](AtkObject* o) { return atk_selection_add_selection(ATK_SELECTION(o), 1); }},
      {"menu command", TAccessibleRole::PopupMenu, ATK_ROLE_POPUP_MENU,
       [](AtkObject* o) {
         AtkObject* command = atk_object_ref_accessible_child(o, 1);
         const gboolean done = command != nullptr && atk_action_do_action(ATK_ACTION(command), 0);
         if (command != nullptr) g_object_unref(command);
         return done;
       }},
  };
  // The headless loop turns only for what is due: a millisecond lets it take one turn.
  const auto turn = [this] { app.Backend().RunFor(1); };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.request);
    int calls = 0;
    auto* probe = new TProbe(c.role, calls);
    probe->SetBounds(10, 10, 60, 20);
    probe->SetParent(Form1);
    turn();
    AtkObject* object = Child(c.atkRole, "sonda");
    ASSERT_NE(object, nullptr);
    g_object_ref(object);
    // While the control stands, the request reaches it on the next turn, not before.
    ASSERT_TRUE(c.ask(object));
    EXPECT_EQ(calls, 0);
    turn();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(c.ask(object));
    delete probe;
    turn();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Has(object, ATK_STATE_DEFUNCT));
    EXPECT_FALSE(c.ask(object));
    g_object_unref(object);
  }
}

}  // namespace
