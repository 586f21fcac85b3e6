/*
 * Turns the steady clock's reading into whole milliseconds, dropping any fraction.
 */
#include "platform/core/monotonic_clock.h"

uint64_t MonotonicMs() {
  const auto now = TMonotonicClock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
