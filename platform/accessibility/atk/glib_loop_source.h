#pragma once

#include <glib.h>

#include <functional>
#include <span>
#include <vector>

#include "platform/accessibility/accessible_host.h"

// GLib's main context served by the application's own loop, on its thread: the context's
// descriptors are waited on together with the window system's and its next timeout shortens
// that wait, then what became ready is dispatched. Work handed to Defer runs at the start of the
// next turn, which then does not wait. Without the context (no bus), only that work runs.
class TGlibLoopSource : public TLoopSource {
 public:
  explicit TGlibLoopSource(TAccessibleHost& host) : host_(host) {}
  ~TGlibLoopSource() override;
  TGlibLoopSource(const TGlibLoopSource&) = delete;
  TGlibLoopSource& operator=(const TGlibLoopSource&) = delete;

  // Takes GLib's default context for this thread; false where it cannot, as when another
  // thread runs it.
  bool AcquireContext();

  // Work for the next turn of the loop, outside GLib's dispatch: a click may open a modal box
  // with a loop of its own.
  void Defer(std::function<void()> work);
  void Pass() override;
  int Prepare(std::vector<TWaitDescriptor>& descriptors) override;
  void Check(std::span<const TWaitDescriptor> descriptors) override;

 private:
  TAccessibleHost& host_;
  std::vector<std::function<void()>> deferred_;
  // Between Prepare and GLib's dispatch in Check.
  bool inTurn_ = false;
  int skipped_ = 0;  // turns of such inner loops not yet checked
  bool prepared_ = false;

  GMainContext* context_ = nullptr;
  std::vector<GPollFD> fds_;
  int maxPriority_ = 0;
};
