// Checks the shipped dictionary files themselves: the format the loader relies on and the shape
// the window announces ("Baza: 2831").

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "platform/core/cp1250.h"
#include "platform/core/resources.h"
#include "platform/core/string_list.h"
#include "tests/test_support.h"

namespace {

// One more than the 2831 announced, because one line has a meaning but an empty symbol.
constexpr int kLines = 2832;
constexpr int kEmptyEntry = 2254;

// Both files as raw bytes and as lines, where symbols[i] belongs to meanings[i]. Members are
// initialised in the order they are declared, so the bytes must stay above the lists split from
// them.
struct Dictionary {
  std::string symbolBytes = ReadSourceFile("resources/dictionary/symbols.txt");
  std::string meaningBytes = ReadSourceFile("resources/dictionary/meanings.txt");
  std::vector<std::string> symbols = Split(symbolBytes);
  std::vector<std::string> meanings = Split(meaningBytes);
};

const Dictionary& Shipped() {
  // Read once, on first use, and then shared by the tests, which is why it is handed out as const.
  static const Dictionary dictionary;
  return dictionary;
}

// The byte positions of the Polish alphabet's letters, for the grouping order.
int AlphabetRank(unsigned char first) {
  // In cp1250 every letter is one byte, so the position found is the letter's rank: A is 0, Ą is
  // 1, B is 2. In UTF-8 the accented letters would take two places. A letter not listed, such as
  // Q, gives -1.
  static const std::string order = Utf8ToCp1250("AĄBCĆDEĘFGHIJKLŁMNŃOÓPRSŚTUVWXYZŹŻ");
  const auto pos = order.find(static_cast<char>(first));
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// Digits and signs also survive upper-casing unchanged, so the second half is needed: only a true
// capital changes when lower-cased.
bool IsCapitalLetter(unsigned char c) {
  return AnsiUpperCase(std::string(1, c))[0] == static_cast<char>(c) &&
         AnsiLowerCase(std::string(1, c))[0] != static_cast<char>(c);
}

}  // namespace

TEST(ShippedDictionary, ByteFormat) {
  for (const std::string* bytes : {&Shipped().symbolBytes, &Shipped().meaningBytes}) {
    ASSERT_FALSE(bytes->empty());
    // Split stops at a NUL, so one inside a file would silently drop every line after it.
    EXPECT_EQ(bytes->find('\0'), std::string::npos);
    EXPECT_NE(bytes->substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
    EXPECT_EQ(bytes->substr(bytes->size() - 2), "\r\n");
    for (size_t i = 0; i < bytes->size(); ++i) {
      const auto c = static_cast<unsigned char>((*bytes)[i]);
      if (c == '\r') {
        // Should a CR be the very last byte, i + 1 reads the string's closing NUL, which is not
        // LF, so the check fails as it should.
        ASSERT_EQ((*bytes)[i + 1], '\n') << "lone CR at byte " << i;
      } else if (c == '\n') {
        ASSERT_EQ((*bytes)[i - 1], '\r') << "lone LF at byte " << i;
      } else if (c >= 0x80) {
        ASSERT_NE(Cp1250ToUnicode(c), 0u) << "byte " << i << " is not cp1250";
      } else if (c < 0x20) {
        // CR and LF were dealt with above, so this covers the other control bytes, tabs included.
        FAIL() << "control byte at " << i;
      }
    }
  }
}

TEST(ShippedDictionary, LinesAreAlignedWithOneEmptySymbol) {
  const auto& d = Shipped();
  // Fatal, because the lines below index both lists by kEmptyEntry.
  ASSERT_EQ(static_cast<int>(d.symbols.size()), kLines);
  ASSERT_EQ(static_cast<int>(d.meanings.size()), kLines);
  EXPECT_EQ(d.symbols.front(), Utf8ToCp1250("ABECADŁO"));
  EXPECT_EQ(d.symbols[kEmptyEntry], "");
  EXPECT_NE(d.meanings[kEmptyEntry], "");
  int nonEmpty = 0;
  for (const auto& s : d.symbols) nonEmpty += s.empty() ? 0 : 1;
  EXPECT_EQ(nonEmpty, 2831);
}

TEST(ShippedDictionary, SymbolsAreCapitalsWithFewNotes) {
  int notes = 0;
  for (const std::string& symbol : Shipped().symbols) {
    EXPECT_LE(symbol.size(), 36u) << Cp1250ToUtf8(symbol);
    if (symbol.empty()) continue;
    // The capitals come first; a lower-case note may follow a blank.
    const size_t note = symbol.find_first_of(Utf8ToCp1250("/abcdefghijklmnopqrstuvwxyząćęłńóśźż"));
    // Without a note the length is npos and the whole symbol is taken. With one, the blank before
    // it stays in, which is one reason blanks pass the check below.
    const std::string capitals = symbol.substr(0, note);
    for (char c : capitals) {
      EXPECT_TRUE(c == ' ' || IsCapitalLetter(static_cast<unsigned char>(c)))
          << Cp1250ToUtf8(symbol);
    }
    if (note != std::string::npos) {
      ++notes;
      EXPECT_EQ(symbol[note - 1], ' ') << Cp1250ToUtf8(symbol);
    }
  }
  EXPECT_EQ(notes, 26);
}

TEST(ShippedDictionary, DuplicatesCarryTheirOwnMeanings) {
  const auto& d = Shipped();
  // Line numbers for each symbol. The empty symbol is left out, as it names nothing.
  std::map<std::string, std::vector<int>> where;
  for (int i = 0; i < kLines; ++i) {
    if (!d.symbols[i].empty()) where[d.symbols[i]].push_back(i);
  }
  int twice = 0;
  int thrice = 0;
  for (const auto& [symbol, lines] : where) {
    if (lines.size() == 2) ++twice;
    if (lines.size() == 3) ++thrice;
    EXPECT_LE(lines.size(), 3u) << Cp1250ToUtf8(symbol);
    std::set<std::string> meanings;
    for (int line : lines) meanings.insert(d.meanings[line]);
    // A set drops repeats, so it is smaller than the list of lines when two entries share a
    // meaning.
    EXPECT_EQ(meanings.size(), lines.size()) << Cp1250ToUtf8(symbol) << " repeats a meaning";
  }
  // Thirteen pairs and one triple are 15 extra lines, which leaves 2831 - 15 = 2816 different
  // symbols.
  EXPECT_EQ(twice, 13);
  EXPECT_EQ(thrice, 1);
}

TEST(ShippedDictionary, MeaningsHaveTheirShape) {
  const auto& d = Shipped();
  std::set<std::string> distinct;
  int endingInFullStop = 0;
  int blankAfterFullStop = 0;
  for (const std::string& meaning : d.meanings) {
    EXPECT_GE(meaning.size(), 4u);
    EXPECT_LE(meaning.size(), 380u);
    distinct.insert(meaning);
    const bool stop = meaning.back() == '.';
    // The length test guards the subtraction: for a single byte, size() - 2 would wrap round and
    // substr would throw.
    const bool stopBlank = meaning.size() > 1 && meaning.substr(meaning.size() - 2) == ". ";
    // Counts both endings, so the 120 with a blank are part of the 2813. That leaves 2693 ending
    // in the stop itself and 19 ending in something else.
    endingInFullStop += (stop || stopBlank) ? 1 : 0;
    blankAfterFullStop += stopBlank ? 1 : 0;
  }
  EXPECT_EQ(distinct.size(), d.meanings.size()) << "a meaning is pasted under two symbols";
  EXPECT_EQ(endingInFullStop, 2813);
  EXPECT_EQ(blankAfterFullStop, 120);
}

TEST(ShippedDictionary, TheOracleNeitherExplainsNorExclaims) {
  // The old books state a reversed reading plainly and never call their lore a superstition.
  const std::vector<std::string> outOfVoice = {Utf8ToCp1250("na odwrót"), Utf8ToCp1250("przesąd"),
                                               "!"};
  const auto& d = Shipped();
  for (size_t i = 0; i < d.meanings.size(); ++i) {
    // Lower-cased so that a word opening a sentence is found too. The match is on parts of words,
    // so longer forms built on these are caught as well.
    const std::string meaning = AnsiLowerCase(d.meanings[i]);
    for (const std::string& words : outOfVoice) {
      EXPECT_EQ(meaning.find(words), std::string::npos)
          << "line " << i + 1 << ": " << Cp1250ToUtf8(d.meanings[i]);
    }
  }
}

TEST(ShippedDictionary, GroupedByThePolishAlphabet) {
  std::vector<int> ranks;
  for (const std::string& symbol : Shipped().symbols) {
    if (symbol.empty()) continue;
    ranks.push_back(AlphabetRank(static_cast<unsigned char>(symbol[0])));
    ASSERT_GE(ranks.back(), 0) << Cp1250ToUtf8(symbol);
  }
  // A line standing alone between lines of another letter is outside its group; the rest must
  // run through the alphabet in order.
  int outside = 0;
  // Starts below the lowest rank so that A, which is 0, is accepted.
  int previous = -1;
  for (size_t i = 0; i < ranks.size(); ++i) {
    // In ranks 4, 4, 7, 4, 5 the 7 stands between two equal neighbours, so it is counted and
    // skipped. previous stays 4 and the next 4 still passes; had 7 been stored, that 4 would fail.
    // The first and last entries lack a neighbour and are never alone.
    const bool alone = i > 0 && i + 1 < ranks.size() && ranks[i] != ranks[i - 1] &&
                       ranks[i] != ranks[i + 1] && ranks[i - 1] == ranks[i + 1];
    if (alone) {
      ++outside;
      continue;
    }
    EXPECT_GE(ranks[i], previous) << "line " << i << " breaks the alphabetical grouping";
    previous = ranks[i];
  }
  EXPECT_GE(outside, 1);
  // The upper limit keeps the exception from hiding a list that is really out of order.
  EXPECT_LE(outside, 5);
}

TEST(ShippedDictionary, SearchRuleFindsTheExpectedEntries) {
  const auto& symbols = Shipped().symbols;
  // Walks the symbols in file order and returns the first that fits, so an earlier partial match
  // wins over a later exact one.
  auto first = [&](const std::string& text) {
    for (size_t i = 0; i < symbols.size(); ++i) {
      if (ItemFits(symbols[i], text)) return symbols[i];
    }
    // Spelled as a std::string because both returns of the lambda must have the same type.
    return std::string("(nothing)");
  };
  // The letters are found inside NOTARIALNY. ARIA has an entry of its own, as the last check
  // shows, but it comes later.
  EXPECT_EQ(first("ARIA"), "AKT NOTARIALNY");
  EXPECT_EQ(first("KOT"), "KOT");
  EXPECT_NE(std::find(symbols.begin(), symbols.end(), "ARIA"), symbols.end());
}

// Released from memory once start-up is done with them, the built-in resources still read as the
// files they were built from, and a start after that (the lists loaded afresh) finds them whole.
TEST(ShippedDictionary, BuiltInResourcesReadTheSameAfterTheirPagesAreReleased) {
  const TResourceEntry* symbols = TResourceModule::Current().Find("IN", "TEXT");
  const TResourceEntry* meanings = TResourceModule::Current().Find("OP", "TEXT");
  ASSERT_NE(symbols, nullptr);
  ASSERT_NE(meanings, nullptr);
  // Copies the bytes afresh on each call, so a comparison after a release really reads the
  // resource again.
  const auto bytes = [](const TResourceEntry* entry) {
    return std::string(reinterpret_cast<const char*>(entry->data), entry->size);
  };
  ASSERT_EQ(bytes(meanings), Shipped().meaningBytes);
  // The entries found above are used again after this, so a release must leave their pointers
  // valid. The meanings have been read before it, the symbols not yet.
  TResourceModule::ReleaseBuiltInPages();
  EXPECT_EQ(bytes(symbols), Shipped().symbolBytes);
  EXPECT_EQ(bytes(meanings), Shipped().meaningBytes);
  // The comparisons above have just read the bytes, so they are released once more to make the
  // loading below start from released pages.
  TResourceModule::ReleaseBuiltInPages();
  TStringList list;
  TResourceStream stream(TResourceModule::Current(), "OP", "TEXT");
  list.LoadFromStream(stream);
  EXPECT_EQ(list.Count(), kLines);
}
