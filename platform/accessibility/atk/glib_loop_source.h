#pragma once

#include <glib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/application.h"

// GLib's main context served from the application's loop: a watcher thread waits on the
// context's file descriptors and wakes the loop, which then dispatches on its own thread. Work
// handed to Defer runs there too, after GLib's dispatch. Without the context (no bus), only
// that work runs.
class TGlibLoopSource : public TLoopSource {
 public:
  explicit TGlibLoopSource(TApplication& application) : application_(application) {}
  ~TGlibLoopSource() override;
  TGlibLoopSource(const TGlibLoopSource&) = delete;
  TGlibLoopSource& operator=(const TGlibLoopSource&) = delete;

  // Takes GLib's default context for this thread; false where it cannot, as when another
  // thread runs it.
  bool AcquireContext();
  // Starts waiting on the context's descriptors; once the application serves this source.
  void StartWatching();

  // Work for the next turn of the loop, outside GLib's dispatch: a click may open a modal box
  // with a loop of its own.
  void Defer(std::function<void()> work);
  // What was said on the bus may have added GLib sources (an idle, a timeout, a connection's
  // watch) that the poll under way does not wait for: the loop turns once more to take them in.
  void MarkDirty();
  void Pass() override;

 private:
  void Watch();
  void StopPolling();
  void StartPolling();
  void RunDeferred();

  TApplication& application_;
  std::vector<std::function<void()>> deferred_;
  bool inPass_ = false;
  // Something was said on the bus or asked of the loop since GLib was last polled: its sources
  // may have changed, so the poll must start over.
  bool dirty_ = true;
  bool wakePending_ = false;

  GMainContext* context_ = nullptr;
  std::vector<GPollFD> fds_;
  int maxPriority_ = 0;
  bool prepared_ = false;
  std::thread watcher_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<GPollFD> watched_;
  int watchTimeout_ = -1;
  bool polling_ = false;
  bool interrupted_ = false;
  bool quit_ = false;
  int interruptPipe_[2] = {-1, -1};
};
