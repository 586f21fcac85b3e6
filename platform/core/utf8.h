#pragma once

#include <string>
#include <string_view>

// The one UTF-8 codec: every edge where text meets the desktop (selections, keys, the screen
// reader, the code page) decodes and encodes through it.

// What NextUtf8 gives for a malformed sequence.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// Decodes the code point at `pos` and moves past it. A malformed, overlong or surrogate sequence
// gives kNotUtf8 and moves one byte on, so a reader always gets through its text.
char32_t NextUtf8(std::string_view text, size_t& pos);
// Adds one code point (of any plane) in UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);
// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view text);

// ISO 8859-1, as X's STRING type is, to UTF-8 and back; what Latin-1 cannot carry becomes '?',
// as other programs' own fallbacks do.
std::string Latin1ToUtf8(std::string_view latin1);
std::string Utf8ToLatin1(std::string_view utf8);
