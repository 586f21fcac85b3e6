/*
 * Decodes and encodes one code point at a time; the validity check and the Latin-1 conversions are
 * loops over these two steps. The caller's position carries the decoding. Every NextUtf8 call
 * moves it on by at least one byte, so the loops end even on malformed text.
 */
#include "platform/core/utf8.h"

// `pos` must be below text.size(): the lead byte is read unchecked.
char32_t NextUtf8(std::string_view text, size_t& pos) {
  const size_t start = pos;
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return kNotUtf8;
  }
  for (int i = 0; i < extra; ++i) {
    // Past the end a 0 stands in, which is no continuation byte, so a cut-off sequence fails like
    // a broken one.
    const auto next = pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
    if ((next & 0xC0) != 0x80) {
      pos = start + 1;
      return kNotUtf8;
    }
    c = (c << 6) | (next & 0x3F);
    ++pos;
  }
  // An overlong form would let a byte such as NUL arrive in disguise; surrogates and code points
  // past the last plane are not characters either.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below the 0x80 a two-byte form must reach, and is refused.
  if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    pos = start + 1;
    return kNotUtf8;
  }
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    if (NextUtf8(text, pos) == kNotUtf8) return false;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // Unsigned first, or E9 would sign-extend where char is signed.
  for (char c : latin1) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t c = NextUtf8(utf8, pos);
    // kNotUtf8 is above 0xFF as well, so each failed decode adds one '?'.
    out += c < 0x100 ? static_cast<char>(c) : '?';
  }
  return out;
}
