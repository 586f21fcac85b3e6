#pragma once

#include <cstdint>
#include <string>

// The system temporary directory, always ending in "/": TMPDIR when set, else /tmp.
std::string GetTempDir();

// a * b / c with the exact 64-bit product, rounded to nearest with halves away from zero;
// -1 when c is 0 or the result does not fit.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Milliseconds since midnight, co-ordinated universal time.
uint32_t TimeOfDayMsUtc();

// The program's pseudo-random generator: a 32-bit linear congruential generator.
class TRandom {
 public:
  explicit TRandom(uint32_t seed) : seed_(seed) {}
  // A whole number in 0 .. range-1.
  int32_t Next(int32_t range);

 private:
  uint32_t seed_;
};
