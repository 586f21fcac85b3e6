#pragma once

#include <chrono>
#include <cstdint>

// The one clock every wait, timeout and timer of the program reads: it never jumps with the
// wall clock, so a changed system time neither fires timers early nor holds them for ever.
using TMonotonicClock = std::chrono::steady_clock;

// Milliseconds on that clock, from an arbitrary start that stays the same for the process.
uint64_t MonotonicMs();
