/*
 * Replaces control bytes one for one in a copy, keeping the length.
 */
#include "platform/core/printable_text.h"

std::string PrintableText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}
