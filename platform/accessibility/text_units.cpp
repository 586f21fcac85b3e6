/*
 * Finds the piece of a cp1250 text around an offset, and the places where a caret moving by words
 * stops. An offset is a position between characters, so the text's length is a valid one. Words
 * and sentences come from TBreaks, which scans the whole text anew on each call and marks where
 * units start and end; Move, Inside and Around then only walk those marks. Lines follow the
 * caller's lineStarts, while characters and paragraphs need neither.
 */
#include "platform/accessibility/text_units.h"

#include <algorithm>

namespace {

// 0xA0 is the no-break space. Control characters other than these three are not blanks, so one of
// them can begin a sentence.
bool IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0;
}

// Letters and digits of cp1250: the upper half is letters but for its punctuation.
bool IsWordChar(unsigned char c) {
  // An apostrophe or an underscore is no word character, so "don't" counts as two words, "don" and
  // "t".
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  // 0xD7 and 0xF7 are the multiplication and division signs.
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8D:
    case 0x8E:
    case 0x8F:
    case 0x9A:
    case 0x9C:
    case 0x9D:
    case 0x9E:
    case 0x9F:
    case 0xA3:
    case 0xA5:
    case 0xAA:
    case 0xAF:
    case 0xB3:
    case 0xB5:
    case 0xB9:
    case 0xBA:
    case 0xBC:
    case 0xBE:
    case 0xBF:
      return true;
    default:
      return false;
  }
}

// Not enough by itself: the constructor of TBreaks also wants a blank or the text's end after the
// character, so "3.5" stays in one sentence.
bool EndsSentence(unsigned char c) {
  return c == '.' || c == '!' || c == '?' || c == 0x85;  // 0x85: the ellipsis
}

// Where units begin and end, for each of the text's length + 1 positions.
struct TBreaks {
  std::vector<char> wordStart, wordEnd, sentenceStart, sentenceEnd;
  int n = 0;

  explicit TBreaks(const std::string& text) : n(static_cast<int>(text.size())) {
    const size_t size = text.size() + 1;
    wordStart.assign(size, 0);
    wordEnd.assign(size, 0);
    sentenceStart.assign(size, 0);
    sentenceEnd.assign(size, 0);
    auto at = [&text](int i) { return static_cast<unsigned char>(text[static_cast<size_t>(i)]); };
    // Runs through n itself, so that a word touching the end of the text gets its end mark. "ab
    // cd" has word starts at 0 and 3, and word ends at 2 and 5.
    for (int i = 0; i <= n; ++i) {
      const bool here = i < n && IsWordChar(at(i));
      const bool before = i > 0 && IsWordChar(at(i - 1));
      wordStart[static_cast<size_t>(i)] = here && !before;
      wordEnd[static_cast<size_t>(i)] = before && !here;
    }
    bool inSentence = false;
    // The last character that was not blank; a sentence without closing punctuation ends right
    // after it, which leaves trailing blanks outside.
    int lastInk = 0;
    for (int i = 0; i < n; ++i) {
      const unsigned char c = at(i);
      // Has to come before the blank test, which would skip the line break and let a sentence run
      // on into the next line.
      if (c == '\n') {
        if (inSentence) sentenceEnd[static_cast<size_t>(lastInk + 1)] = 1;
        inSentence = false;
        continue;
      }
      if (IsBlank(c)) continue;
      if (!inSentence) sentenceStart[static_cast<size_t>(i)] = 1;
      inSentence = true;
      lastInk = i;
      // In "Hi. Yo" the full stop at 2 sets an end at 3, and the next sentence starts at 4. In a
      // run such as "?!" only the last character closes the sentence.
      if (EndsSentence(c) && (i + 1 == n || IsBlank(at(i + 1)))) {
        sentenceEnd[static_cast<size_t>(i + 1)] = 1;
        inSentence = false;
      }
    }
    if (inSentence) sentenceEnd[static_cast<size_t>(lastInk + 1)] = 1;
  }

  // Moves to the next end, or to the previous start, of a unit.
  static int Move(const std::vector<char>& starts, const std::vector<char>& ends, int n, int offset,
                  int direction) {
    if (direction > 0) {
      if (offset >= n) return n;
      // Steps before it looks, so an offset already on an end goes on to the next one. With no
      // mark left it stops at n, or at 0 going back.
      do ++offset;
      while (offset < n && !ends[static_cast<size_t>(offset)]);
    } else {
      if (offset <= 0) return 0;
      do --offset;
      while (offset > 0 && !starts[static_cast<size_t>(offset)]);
    }
    return offset;
  }
  // True when the nearest mark at or before the offset is a start. The position of an end is
  // already outside, and so are blanks before the first unit, where the walk runs down to -1.
  static bool Inside(const std::vector<char>& starts, const std::vector<char>& ends, int offset) {
    while (offset >= 0 && !starts[static_cast<size_t>(offset)] &&
           !ends[static_cast<size_t>(offset)])
      --offset;
    return offset >= 0 && starts[static_cast<size_t>(offset)];
  }

  // The piece from the start of the unit at the offset to the start of the next one, or from
  // the end of the previous unit to the end of this one.
  TTextRange Around(const std::vector<char>& starts, const std::vector<char>& ends, int offset,
                    bool fromStart) const {
    // In "ab cd", offset 1 gives [0, 3) from the start and [0, 2) otherwise; offset 2, on the
    // blank, gives [0, 3) and [2, 5).
    int start = offset;
    int end = offset;
    if (fromStart) {
      if (!starts[static_cast<size_t>(start)]) start = Move(starts, ends, n, start, -1);
      // An offset right on a start would stop the search for the next start at once and give an
      // empty piece, so the end first passes the unit it is in.
      if (Inside(starts, ends, end)) end = Move(starts, ends, n, end, 1);
      while (end < n && !starts[static_cast<size_t>(end)]) ++end;
    } else {
      if (Inside(starts, ends, start) && !starts[static_cast<size_t>(start)])
        start = Move(starts, ends, n, start, -1);
      while (start > 0 && !ends[static_cast<size_t>(start)]) --start;
      // At n this stays put, so after a final word with nothing behind it the piece is empty.
      end = Move(starts, ends, n, end, 1);
    }
    return {start, end};
  }
};

// The line holding the offset: [its start, the next line's start).
TTextRange LineAt(const std::vector<int>& lineStarts, int n, int offset) {
  // Needs lineStarts in ascending order. The search is for the first start past the offset, so an
  // offset on a line's start belongs to that line: with starts 0, 5, 9 and offset 5 the line is
  // [5, 9). An empty list makes the whole text one line.
  auto next = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
  const int start = next == lineStarts.begin() ? 0 : std::clamp(*(next - 1), 0, n);
  // The clamps keep the range inside the text and its end no lower than its start, even if
  // lineStarts reaches past the text.
  const int end = next == lineStarts.end() ? n : std::clamp(*next, start, n);
  return {start, end};
}

}  // namespace

bool TextAtOffset(const std::string& text, const std::vector<int>& lineStarts, int offset,
                  TTextBoundary boundary, TTextRange& range) {
  const int n = static_cast<int>(text.size());
  range = {};
  if (offset < 0 || offset > n) return false;
  // Steps back over a line break just before the position; where a line was merely wrapped there
  // is none, and the position stays.
  auto lineBreakBefore = [&text](int end) {
    return end > 0 && text[static_cast<size_t>(end - 1)] == '\n' ? end - 1 : end;
  };
  switch (boundary) {
    case TTextBoundary::Char:
      // At the text's end this is an empty range, yet still a success.
      range = {offset, std::min(offset + 1, n)};
      return true;
    case TTextBoundary::LineStart:
      range = LineAt(lineStarts, n, offset);
      return true;
    case TTextBoundary::LineEnd: {
      const TTextRange line = LineAt(lineStarts, n, offset);
      const int start = line.start == 0 ? 0 : lineBreakBefore(line.start);
      // For "ab\ncd" with lines at 0 and 3, offset 4 gives [2, 5) and offset 1 gives [0, 2).
      range = {start, lineBreakBefore(line.end)};
      return true;
    }
    default:
      break;
  }
  const TBreaks breaks(text);
  switch (boundary) {
    case TTextBoundary::WordStart:
      range = breaks.Around(breaks.wordStart, breaks.wordEnd, offset, true);
      break;
    case TTextBoundary::WordEnd:
      range = breaks.Around(breaks.wordStart, breaks.wordEnd, offset, false);
      break;
    case TTextBoundary::SentenceStart:
      range = breaks.Around(breaks.sentenceStart, breaks.sentenceEnd, offset, true);
      break;
    case TTextBoundary::SentenceEnd:
      range = breaks.Around(breaks.sentenceStart, breaks.sentenceEnd, offset, false);
      break;
    default:
      return false;
  }
  return true;
}

bool StringAtOffset(const std::string& text, const std::vector<int>& lineStarts, int offset,
                    TTextGranularity granularity, TTextRange& range) {
  switch (granularity) {
    case TTextGranularity::Char:
      return TextAtOffset(text, lineStarts, offset, TTextBoundary::Char, range);
    case TTextGranularity::Word:
      return TextAtOffset(text, lineStarts, offset, TTextBoundary::WordStart, range);
    case TTextGranularity::Sentence:
      return TextAtOffset(text, lineStarts, offset, TTextBoundary::SentenceStart, range);
    case TTextGranularity::Line:
      return TextAtOffset(text, lineStarts, offset, TTextBoundary::LineStart, range);
    case TTextGranularity::Paragraph: {
      const int n = static_cast<int>(text.size());
      range = {};
      if (offset < 0 || offset > n) return false;
      // A line break belongs to the paragraph it closes: in "ab\ncd" offsets 0 to 2 give [0, 3).
      // After a final line break the paragraph is empty.
      int start = offset;
      while (start > 0 && text[static_cast<size_t>(start - 1)] != '\n') --start;
      int end = offset;
      while (end < n && text[static_cast<size_t>(end)] != '\n') ++end;
      if (end < n) ++end;
      range = {start, end};
      return true;
    }
  }
  range = {};
  return false;
}

// The clamp keeps the offset within the marks. In "ab cd" this goes from 0 to 2 and from 2 to 5.
int NextWordEnd(const std::string& text, int offset) {
  const TBreaks breaks(text);
  return TBreaks::Move(breaks.wordStart, breaks.wordEnd, breaks.n, std::clamp(offset, 0, breaks.n),
                       1);
}

int PreviousWordStart(const std::string& text, int offset) {
  const TBreaks breaks(text);
  return TBreaks::Move(breaks.wordStart, breaks.wordEnd, breaks.n, std::clamp(offset, 0, breaks.n),
                       -1);
}
