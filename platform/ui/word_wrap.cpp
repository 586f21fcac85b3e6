#include "platform/ui/word_wrap.h"

#include <algorithm>

namespace {

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// Appends the lines one paragraph (text without line breaks) wraps into.
void WrapParagraph(std::string_view p, int width, const TCharAdvance& advance,
                   std::vector<std::string>& lines) {
  auto measure = [&advance](char ch) { return advance(static_cast<unsigned char>(ch)); };
  size_t lineStart = 0;
  int lineWidth = 0;
  size_t i = 0;
  while (i < p.size()) {
    if (IsBlank(p[i])) {
      // Blanks always fit: at the end of a line they hang past the edge.
      lineWidth += measure(p[i++]);
      continue;
    }
    size_t wordEnd = i;
    int wordWidth = 0;
    while (wordEnd < p.size() && !IsBlank(p[wordEnd])) wordWidth += measure(p[wordEnd++]);
    if (lineWidth + wordWidth <= width) {
      lineWidth += wordWidth;
      i = wordEnd;
      continue;
    }
    if (i > lineStart) {
      lines.emplace_back(p.substr(lineStart, i - lineStart));
      lineStart = i;
      lineWidth = 0;
      continue;
    }
    // A word wider than the whole line: as much of it as fits, but never nothing.
    size_t cut = i;
    int cutWidth = 0;
    while (cut < wordEnd && cutWidth + measure(p[cut]) <= width) cutWidth += measure(p[cut++]);
    if (cut == i) cutWidth = measure(p[cut++]);
    if (cut == wordEnd) {
      // The whole word is on the line after all (a line narrower than one character): the line
      // goes on, and whatever follows will not fit after it.
      lineWidth = cutWidth;
      i = cut;
      continue;
    }
    lines.emplace_back(p.substr(lineStart, cut - lineStart));
    lineStart = i = cut;
    lineWidth = 0;
  }
  lines.emplace_back(p.substr(lineStart));
}

// White space as the C locale knows it; LF never reaches here.
bool IsSpace(char ch) {
  return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// The words of a paragraph, one blank between each two.
std::string JoinWords(std::string_view paragraph) {
  std::string joined;
  size_t i = 0;
  while (true) {
    while (i < paragraph.size() && IsSpace(paragraph[i])) ++i;
    if (i == paragraph.size()) break;
    const size_t end =
        std::find_if(paragraph.begin() + i, paragraph.end(), IsSpace) - paragraph.begin();
    if (!joined.empty()) joined += ' ';
    joined += paragraph.substr(i, end - i);
    i = end;
  }
  return joined;
}

}  // namespace

std::vector<std::string> WrapText(std::string_view text, int width, const TCharAdvance& advance,
                                  bool wordWrap) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (true) {
    const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string_view paragraph = text.substr(pos, end - pos);
    if (wordWrap) {
      WrapParagraph(paragraph, width, advance, lines);
    } else {
      lines.emplace_back(paragraph);
    }
    if (end == text.size()) break;
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::vector<std::string> WrapMessage(std::string_view text, int width,
                                     const TCharAdvance& advance) {
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    const size_t first = lines.size();
    WrapParagraph(JoinWords(text.substr(pos, end - pos)), width, advance, lines);
    // The blank a line broke at.
    for (size_t i = first; i < lines.size(); ++i) {
      if (!lines[i].empty() && lines[i].back() == ' ') lines[i].pop_back();
    }
    pos = end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}
