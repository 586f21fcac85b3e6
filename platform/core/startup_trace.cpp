#include "platform/core/startup_trace.h"

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

double ClockUs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct TTrace {
  bool enabled = std::getenv("ONIRKA_STARTUP_TRACE") != nullptr;
  double start = ClockUs(CLOCK_MONOTONIC);
  std::set<std::string> seen;
};

// Made before main, so the first milestone is the moment the loader handed over.
TTrace& Trace() {
  // Built on first use, so a milestone reached from another static initializer finds it ready.
  static TTrace trace;
  return trace;
}
[[maybe_unused]] const bool kStarted = (StartupMilestone("process start"), true);

}  // namespace

void StartupMilestone(const char* name) {
  TTrace& trace = Trace();
  if (!trace.enabled || !trace.seen.insert(name).second) return;
  const double now = ClockUs(CLOCK_MONOTONIC);
  const double cpu = ClockUs(CLOCK_PROCESS_CPUTIME_ID);
  // Every page first touched is a fault, and on a virtual machine a fault costs microseconds: the
  // count says where start-up time goes that no function's own work shows.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "onirka: startup %s %.0f +%.1f cpu %.1f faults %ld peak %ld\n", name, now,
               (now - trace.start) / 1e3, cpu / 1e3, usage.ru_minflt + usage.ru_majflt,
               usage.ru_maxrss);
}
