/*
 * Checks the byte-level text helpers: line splitting, the cp1250, Latin-1 and UTF-8 codecs, case
 * mapping, printable output, MulDiv rounding and the full stop added to messages. Where a rule has
 * several edge cases, a table pairs inputs with expected results and one loop runs the same call
 * over the rows, so a new edge case is a new row. The tests share no state and can run in any
 * order. Text meant as cp1250 is mostly written in UTF-8 and converted on the way in, so those
 * tests also lean on Utf8ToCp1250.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/cp1250.h"
#include "platform/core/exceptions.h"
#include "platform/core/printable_text.h"
#include "platform/core/string_list.h"
#include "platform/core/system.h"
#include "platform/core/utf8.h"
#include "platform/ui/application.h"
#include "tests/test_support.h"

// CR LF, a lone CR and a lone LF each count as one break, but LF CR counts as two, so "a\n\rb" has
// an empty entry in the middle. A break ends an entry rather than separating two: a trailing one
// adds nothing, while "\r\n" alone gives one empty entry. A NUL ends the whole text.
TEST(StringList, SplitsAtEveryKindOfBreak) {
  struct Case {
    std::string text;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {std::string("a\r\nb\0c\r\nd", 10), {"a", "b"}},
      {std::string("\0a", 2), {}},
      {"a \r\n", {"a "}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.entries) << testing::PrintToString(c.text);
}

TEST(StringList, ReadingOutsideTheListFails) {
  TStringList list;
  list.SetText("a\r\nb\r\n");
  EXPECT_EQ(list.Get(1), "b");
  // Two entries make 0 and 1 the valid indexes, so 2 is the first one past the end.
  for (int index : {-1, 2, 1000}) {
    try {
      list.Get(index);
      // Reached only if Get returns instead of throwing.
      FAIL() << index;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
}

TEST(Cp1250, TextForOtherProgramsIsUtf8WithLineFeeds) {
  struct Case {
    std::string utf8Inside;  // written as UTF-8 here, held as cp1250 inside
    std::string outside;
  };
  // Each break becomes exactly one LF and, unlike in Split, breaks at the end are kept: "\r\n\r\n"
  // turns into two line feeds.
  const std::vector<Case> cases = {
      {"OPIS: KOT\r\nkłopoty w domu", "OPIS: KOT\nkłopoty w domu"},
      {"a\rb\nc\r\n", "a\nb\nc\n"},
      {"\r\n\r\n", "\n\n"},
      {"ŻÓŁW „cytat” – 5 €", "ŻÓŁW „cytat” – 5 €"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToExternalText(Utf8ToCp1250(c.utf8Inside)), c.outside)
        << testing::PrintToString(c.utf8Inside);
  }
}

TEST(Cp1250, RoundTripsThePolishLettersAndDropsTheRest) {
  const std::string polish = "zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ";
  const std::string bytes = Utf8ToCp1250(polish);
  // Each half is 6 + 1 + 5 + 1 + 4 = 17 characters, and the blank between the halves makes 35.
  EXPECT_EQ(bytes.size(), 35u) << "one byte per letter";
  EXPECT_EQ(Cp1250ToUtf8(bytes), polish);
  // A character the code page lacks vanishes without a placeholder, while the euro sign has a byte
  // of its own, 0x80.
  EXPECT_EQ(Utf8ToCp1250("a😀b€"), "ab\x80");
  EXPECT_EQ(Utf8ToCp1250("a\xC3"), "a") << "a cut sequence is dropped";
  EXPECT_EQ(Utf8ToCp1250("\xFF\xFEx"), "x");
  // Overlong forms, surrogates and code points past U+10FFFF are not text.
  EXPECT_EQ(Utf8ToCp1250(std::string("\xC0\x80", 2)), "") << "a disguised NUL";
  // Three overlong spellings of 'A' (0x41), in two, three and four bytes. None of them may come
  // out as a letter.
  EXPECT_EQ(Utf8ToCp1250("\xC1\x81\xE0\x81\x81\xF0\x80\x81\x81"), "");
  // These are U+D800 and U+110000. The z shows that decoding picks up again right after the bad
  // bytes.
  EXPECT_EQ(Utf8ToCp1250("\xED\xA0\x80\xF4\x90\x80\x80z"), "z");
  EXPECT_EQ(Cp1250ToUtf8("\x81\x83"), "") << "bytes the code page leaves undefined";
}

TEST(Cp1250, CaseMappingCoversTheCodePage) {
  struct Case {
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"kot", "KOT"},
      {"ąćęłńóśźż", "ĄĆĘŁŃÓŚŹŻ"},
      {"šťžľŕ", "ŠŤŽĽŔ"},
      {"aria 12 /x/", "ARIA 12 /X/"},
  };
  for (const auto& c : cases) {
    // The result is turned back to UTF-8 before comparing, so a failure prints readable letters.
    // Each row is checked in both directions, which also shows that digits, blanks and slashes
    // stay put.
    EXPECT_EQ(Cp1250ToUtf8(AnsiUpperCase(Utf8ToCp1250(c.lower))), c.upper) << c.lower;
    EXPECT_EQ(Cp1250ToUtf8(AnsiLowerCase(Utf8ToCp1250(c.upper))), c.lower) << c.upper;
  }
  // Characters without a case of their own stay as they are.
  EXPECT_EQ(Cp1250ToUtf8(AnsiUpperCase(Utf8ToCp1250("ß×÷µ"))), "ß×÷µ");
}

TEST(PrintableText, ControlBytesBecomeQuestionMarksAndLettersStay) {
  struct Case {
    std::string text, shown;
  };
  // One control byte gives one question mark, so the length never changes. Bytes below 0x20 and
  // 0x7F are replaced. The blank, 0x20, is the first byte kept, and bytes from 0x80 up pass
  // through whether they form UTF-8 or not.
  const std::vector<Case> cases = {
      {"", ""},
      {":0", ":0"},
      // A terminal title, a screen clear, a bell, line and tab breaks, delete.
      {"\x1b]2;x\x07", "?]2;x?"},
      {"\x1b[2J:0", "?[2J:0"},
      {"a\nb\tc\rd", "a?b?c?d"},
      {std::string("a\0b", 3), "a?b"},
      {"\x7f\x1f \x20", "??  "},
      // UTF-8 and cp1250 letters are text, not control.
      {"/tmp/\xC5\xBC\xC3\xB3\xC5\x82w", "/tmp/\xC5\xBC\xC3\xB3\xC5\x82w"},
      {"\xBF\xF3\xB3w\x9A\x80\xFF", "\xBF\xF3\xB3w\x9A\x80\xFF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrintableText(c.text), c.shown) << testing::PrintToString(c.text);
}

// 7 * 255 / 14 is 127.5 and gives 128, and the negative twin gives -128; -3 * 3 / 2 is -4.5 and
// gives -5. Other fractions go to the nearest whole number: 765 / 14 is 54.6 and gives 55. A zero
// divisor yields -1 instead of a crash.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, result;
  };
  const Case cases[] = {
      {7, 255, 14, 128}, {7, -255, 14, -128}, {1, 255, 14, 18}, {3, 255, 14, 55},
      {0, 255, 14, 0},   {13, 255, 14, 237},  {5, 5, 0, -1},    {-3, 3, 2, -5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

// The last character is compared with '.' (0x2E). Letters, digits and '/' (0x2F) sort after it and
// get the stop; ')' and '!' sort before it and do not. Empty text has no last character and stays
// empty.
TEST(DefaultHandler, AddsAFullStopOnlyAfterCharactersSortingAfterIt) {
  EXPECT_EQ(TApplication::MessageText("Resource OP not found"), "Resource OP not found.");
  EXPECT_EQ(TApplication::MessageText("JPEG error #42"), "JPEG error #42.");
  EXPECT_EQ(TApplication::MessageText("List index out of bounds (-1)"),
            "List index out of bounds (-1)");
  EXPECT_EQ(TApplication::MessageText("Done."), "Done.");
  EXPECT_EQ(TApplication::MessageText("Wow!"), "Wow!");
  EXPECT_EQ(TApplication::MessageText("x/"), "x/.");
  EXPECT_EQ(TApplication::MessageText(""), "");
}

TEST(Utf8, OneCodecForEveryEdge) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> decoded;  // kNotUtf8 for each byte a malformed sequence leaves
    bool valid;
  };
  // Some literals are split in two because "\x80a" would be read as a single hex escape.
  const std::vector<Case> cases = {
      {"ASCII", "ab", {'a', 'b'}, true},
      {"Polish letters", "\xC5\xBC\xC3\xB3", {0x17C, 0xF3}, true},
      {"three bytes", "\xE2\x80\x93", {0x2013}, true},
      {"a fourth plane", "\xF0\x9F\x98\x80", {0x1F600}, true},
      {"a lone continuation byte",
       "\x80"
       "a",
       {kNotUtf8, 'a'},
       false},
      {"a sequence cut short keeps what follows",
       "\xE2\x80"
       "a",
       {kNotUtf8, kNotUtf8, 'a'},
       false},
      {"an overlong NUL", "\xC0\x80", {kNotUtf8, kNotUtf8}, false},
      {"a surrogate", "\xED\xA0\x80", {kNotUtf8, kNotUtf8, kNotUtf8}, false},
      {"past the last plane", "\xF4\x90\x80\x80", {kNotUtf8, kNotUtf8, kNotUtf8, kNotUtf8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char32_t> decoded;
    // NextUtf8 moves pos itself, so the loop ends only because every call consumes at least one
    // byte. On a malformed sequence it takes just one: E2 80 'a' gives two kNotUtf8 and then the
    // 'a'.
    for (size_t pos = 0; pos < c.bytes.size();) decoded.push_back(NextUtf8(c.bytes, pos));
    EXPECT_EQ(decoded, c.decoded);
    EXPECT_EQ(IsUtf8(c.bytes), c.valid);
    // Decoding loses the malformed bytes, so only valid rows can be encoded back.
    if (c.valid) {
      std::string encoded;
      for (char32_t code : decoded) AppendUtf8(encoded, code);
      EXPECT_EQ(encoded, c.bytes) << "encodes back to the same bytes";
    }
  }
  EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
  // The two-byte letter yields one '?' for the whole character, and the stray 0xFF yields another.
  EXPECT_EQ(Utf8ToLatin1("caf\xC3\xA9 \xC5\xBC\xFF"), "caf\xE9 ??") << "what Latin-1 lacks is '?'";
}
