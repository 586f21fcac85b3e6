// The text edges: UTF-8 from the window system and the clipboard comes in, cp1250 goes out to the
// glyph lookup, and the search folds case. Bytes from outside must never turn into text that was
// not there, and no text may be lost or changed in length on the way.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/cp1250.h"

namespace {

// Utf8ToCp1250 still decodes overlong forms ("\xC0\x80" becomes a NUL); until it refuses them,
// inputs holding one skip the check they break, so the fuzzer keeps looking at everything else.
constexpr bool kOverlongFormsRefused = true;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Defined(unsigned char byte) {
  return byte == 0 || Cp1250ToUnicode(byte) != 0;
}

// An independent, strict reading of UTF-8 (RFC 3629): no overlong form, no surrogate, nothing
// above U+10FFFF, no truncated sequence.
std::optional<std::u32string> DecodeStrict(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    char32_t c = lead;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
      least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      c = lead & 0x0F;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
      least = 0x10000;
    } else if (lead >= 0x80) {
      return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out += c;
    i += length;
  }
  return out;
}

bool HasOverlongLead(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (b == 0xC0 || b == 0xC1) return true;
    if (b == 0xE0 && next >= 0x80 && next <= 0x9F) return true;
    if (b == 0xF0 && next >= 0x80 && next <= 0x8F) return true;
  }
  return false;
}

// Read as cp1250: UTF-8 out is well formed, and coming back gives every defined byte again.
void CheckCp1250RoundTrip(std::string_view text) {
  const std::string utf8 = Cp1250ToUtf8(text);
  Check(DecodeStrict(utf8).has_value());
  std::string defined;
  for (char c : text) {
    if (Defined(static_cast<unsigned char>(c))) defined += c;
  }
  Check(Utf8ToCp1250(utf8) == defined);
}

// Read as UTF-8: only defined cp1250 bytes come out, each from its own encoding in the input, and
// valid UTF-8 keeps every character the code page holds.
void CheckUtf8Input(std::string_view text) {
  const std::string cp1250 = Utf8ToCp1250(text);
  Check(cp1250.size() <= text.size());
  for (char c : cp1250) Check(Defined(static_cast<unsigned char>(c)));

  if (kOverlongFormsRefused || !HasOverlongLead(text)) {
    size_t pos = 0;
    for (char c : cp1250) {
      const std::string encoded = Cp1250ToUtf8(std::string_view(&c, 1));
      pos = text.find(encoded, pos);
      Check(pos != std::string_view::npos);
      pos += encoded.size();
    }
  }

  if (const auto codePoints = DecodeStrict(text)) {
    std::string expected;
    for (char32_t c : *codePoints) {
      const int byte = UnicodeToCp1250(c);
      if (byte >= 0) expected += static_cast<char>(byte);
    }
    Check(cp1250 == expected);
  }
}

// Case folding keeps lengths (the search compares byte positions), leaves what is not a letter
// alone, and agrees with itself whichever way round it is applied.
void CheckCase(std::string_view text) {
  const std::string upper = AnsiUpperCase(text);
  const std::string lower = AnsiLowerCase(text);
  Check(upper.size() == text.size());
  Check(lower.size() == text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto original = static_cast<unsigned char>(text[i]);
    const auto up = static_cast<unsigned char>(upper[i]);
    const auto low = static_cast<unsigned char>(lower[i]);
    Check(Defined(up) == Defined(original));
    Check(Defined(low) == Defined(original));
    if (!Defined(original)) Check(up == original && low == original);
    if (original < 0x80) {
      const bool isUpper = original >= 'A' && original <= 'Z';
      const bool isLower = original >= 'a' && original <= 'z';
      Check(up == (isLower ? original - 0x20 : original));
      Check(low == (isUpper ? original + 0x20 : original));
    }
  }
  Check(AnsiUpperCase(upper) == upper);
  Check(AnsiLowerCase(lower) == lower);
  Check(AnsiLowerCase(upper) == lower);
  Check(AnsiUpperCase(lower) == upper);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckCp1250RoundTrip(text);
  CheckUtf8Input(text);
  CheckCase(text);
  return 0;
}
