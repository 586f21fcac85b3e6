#include <cstdio>
#include <ostream>

#include "platform/graphics/color.h"

// A file of its own, so that only what prints colours (the tests) links the stream library's
// output code: the program never does.
std::ostream& operator<<(std::ostream& out, TColor color) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", ColorValue(color));
  return out << text;
}
