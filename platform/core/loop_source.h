#pragma once

#include <span>
#include <vector>

// A descriptor another event loop waits on (a bus connection's socket), waited on together with
// the window system's own so that the program has one loop on one thread. Events and what the
// wait found are poll(2)'s flags.
struct TWaitDescriptor {
  int fd = -1;
  short events = 0;
  short revents = 0;
};

// Work the loop serves besides the window system's events, such as another library's own
// event loop, on the loop's thread: Pass at the start of every turn; then Prepare hands the
// descriptors it waits on to the window system's wait, with the longest that wait may last;
// Check comes after the wait, with those descriptors as the wait left them.
class TLoopSource {
 public:
  virtual ~TLoopSource() = default;
  virtual void Pass() {}
  // Appends its descriptors; answers the longest wait in milliseconds, -1 for no limit.
  virtual int Prepare(std::vector<TWaitDescriptor>&) { return -1; }
  virtual void Check(std::span<const TWaitDescriptor>) {}
};
