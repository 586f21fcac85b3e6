/*
 * Converts text between Windows-1250 bytes and Unicode or UTF-8, and changes its case and line
 * ends. The byte conversions rest on one table for the upper 128 bytes, read by index one way and
 * searched the other; lower bytes are ASCII and pass unchanged. Case mapping takes each byte
 * through Unicode and back once, into a 256-entry table, so later calls need one lookup per byte
 * and keep the text's length.
 */
#include "platform/core/cp1250.h"

#include <array>

#include "platform/core/utf8.h"

namespace {

// Bytes 0x80..0xFF; 0 marks the bytes the code page does not define.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

char32_t UpperCodePoint(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  // 0xF7 is the division sign; taking 0x20 from it would give 0xD7, the multiplication sign.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  // Latin Extended-A pairs capitals and small letters; which of the two is odd flips twice.
  if ((c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177)) return c & ~char32_t{1};
  // Here capitals are odd: 0x0142 becomes 0x0141, while in the ranges above 0x0105 becomes 0x0104.
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) {
    return (c % 2 == 0) ? c - 1 : c;
  }
  return c;
}

char32_t LowerCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if ((c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177)) return c | 1;
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) {
    return (c % 2 == 1) ? c + 1 : c;
  }
  return c;
}

}  // namespace

char32_t Cp1250ToUnicode(unsigned char byte) {
  return byte < 0x80 ? char32_t{byte} : char32_t{kHighHalf[byte - 0x80]};
}

int UnicodeToCp1250(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  // The zeros in the table cannot match, as code points below 0x80 have already returned. For
  // 0x0104, found at index 37, the result is 0xA5.
  for (size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == codePoint) return static_cast<int>(0x80 + i);
  }
  return -1;
}

std::string Cp1250ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) {
    const char32_t c = Cp1250ToUnicode(static_cast<unsigned char>(ch));
    // A zero code point means an undefined byte, which is dropped, unless the byte itself is zero,
    // which is kept.
    if (c != 0 || ch == 0) AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToCp1250(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const int byte = UnicodeToCp1250(NextUtf8(text, pos));
    if (byte >= 0) out += static_cast<char>(byte);
  }
  return out;
}

std::string WithLfLineEnds(std::string_view text) {
  std::string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lf += '\n';
      // Skips the LF of a CR LF pair, so CR CR LF gives two line ends, not three.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lf += text[i];
    }
  }
  return lf;
}

std::string ToExternalText(std::string_view text) {
  return Cp1250ToUtf8(WithLfLineEnds(text));
}

namespace {
using CaseTable = std::array<char, 256>;

// The mapping of every byte, worked out once through Unicode.
CaseTable MakeCaseTable(char32_t (*map)(char32_t)) {
  CaseTable table{};
  for (int b = 0; b < 256; ++b) {
    const char32_t c = Cp1250ToUnicode(static_cast<unsigned char>(b));
    // An undefined byte such as 0x81 gets -1 and so maps to itself; sent through map as 0 it would
    // turn into a NUL.
    const int mapped = c == 0 && b != 0 ? -1 : UnicodeToCp1250(map(c));
    table[static_cast<size_t>(b)] = static_cast<char>(mapped >= 0 ? mapped : b);
  }
  return table;
}

std::string MapCase(std::string_view text, const CaseTable& table) {
  std::string out(text);
  // Where char is signed, bytes from 0x80 up would be negative indexes without the cast.
  for (char& ch : out) ch = table[static_cast<unsigned char>(ch)];
  return out;
}
}  // namespace

std::string AnsiUpperCase(std::string_view text) {
  // Built on the first call and kept for all later ones.
  static const CaseTable upper = MakeCaseTable(UpperCodePoint);
  return MapCase(text, upper);
}

std::string AnsiLowerCase(std::string_view text) {
  static const CaseTable lower = MakeCaseTable(LowerCodePoint);
  return MapCase(text, lower);
}
