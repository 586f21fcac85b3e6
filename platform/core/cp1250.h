#pragma once

#include <string>
#include <string_view>

// Text inside the program is Windows-1250 bytes; these are the only ways in and out.

// The Unicode code point of a cp1250 byte, or 0 for the five bytes the code page leaves undefined.
char32_t Cp1250ToUnicode(unsigned char byte);

// The cp1250 byte for a code point, or -1 when the code page cannot hold it.
int UnicodeToCp1250(char32_t codePoint);

std::string Cp1250ToUtf8(std::string_view text);

// Drops what cp1250 cannot hold and what is not valid UTF-8.
std::string Utf8ToCp1250(std::string_view text);

// CR LF, a lone CR and a lone LF all become a lone LF.
std::string WithLfLineEnds(std::string_view text);
// Text for other programs on the desktop: UTF-8 with a lone LF ending each line.
std::string ToExternalText(std::string_view text);

// Upper case of a cp1250 text, the Polish letters (and the other letters of the code page)
// included.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
