#pragma once

#include <string>
#include <vector>

// A screen reader reads a text by characters, words, sentences and lines: these find the piece
// around an offset, as the desktop's accessibility toolkit defines each unit. The text is
// cp1250, one byte a character; the lines are given by where each starts, as they show on the
// screen.

enum class TTextBoundary {
  Char,
  WordStart,  // a word and the blanks after it
  WordEnd,    // the blanks before a word and the word
  SentenceStart,
  SentenceEnd,
  LineStart,  // a line and its line break
  LineEnd,    // the line break before a line and the line
};

enum class TTextGranularity { Char, Word, Sentence, Line, Paragraph };

struct TTextRange {
  int start = 0;
  int end = 0;
  bool operator==(const TTextRange&) const = default;
};

// False, with an empty range, for an offset outside 0..text's length.
bool TextAtOffset(const std::string& text, const std::vector<int>& lineStarts, int offset,
                  TTextBoundary boundary, TTextRange& range);
bool StringAtOffset(const std::string& text, const std::vector<int>& lineStarts, int offset,
                    TTextGranularity granularity, TTextRange& range);
// Where moving by words takes a caret, as the desktop's text views move it: forward to the end of
// the word at or after the offset, back to the start of the word before it; the text's ends stop
// it.
int NextWordEnd(const std::string& text, int offset);
int PreviousWordStart(const std::string& text, int offset);
