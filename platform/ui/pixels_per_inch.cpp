/*
 * Turns a resolution, given as a number or as text, into one a form can be scaled to.
 */
#include "platform/ui/pixels_per_inch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int SanePixelsPerInch(int ppi) {
  if (ppi <= 0) return kDefaultPixelsPerInch;
  return std::clamp(ppi, kLeastPixelsPerInch, kMostPixelsPerInch);
}

int PixelsPerInchFromSetting(const std::string& value) {
  const char* begin = value.c_str();
  char* end = nullptr;
  const double number = std::strtod(begin, &end);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  if (end == begin || *end != '\0' || !std::isfinite(number) || number <= 0) {
    return kDefaultPixelsPerInch;
  }
  // The cap comes before rounding so that a value like 1e300 fits the integer types; it then ends
  // as 480. 120.5 becomes 121.
  return SanePixelsPerInch(static_cast<int>(std::lround(std::min(number, 1e6))));
}
