/*
 * Small helpers for paths, scaled integers and time, and a random generator whose whole state is
 * its seed, so equal seeds give equal sequences.
 */
#include "platform/core/system.h"

#include <chrono>
#include <cstdlib>
#include <limits>

std::string GetTempDir() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = int64_t{a} * int64_t{b};
  const bool negative = (product < 0) != (c < 0);
  const uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
  const uint64_t divisor = static_cast<uint64_t>(c < 0 ? -int64_t{c} : int64_t{c});
  // Half the divisor is added to the magnitude: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives -4.
  const uint64_t rounded = (magnitude + divisor / 2) / divisor;
  if (rounded > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return -1;
  return negative ? -static_cast<int32_t>(rounded) : static_cast<int32_t>(rounded);
}

uint32_t TimeOfDayMsUtc() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(ms % 86400000);
}

int32_t TRandom::Next(int32_t range) {
  seed_ = seed_ * 134775813u + 1u;
  // The high half of the product scales the seed to the range: 0x80000000 with range 10 gives 5.
  return static_cast<int32_t>((uint64_t{seed_} * static_cast<uint32_t>(range)) >> 32);
}
