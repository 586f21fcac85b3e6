/*
 * Splits GLib's main loop iteration over two threads: a watcher thread does the blocking poll,
 * while Pass checks, dispatches, runs deferred work and prepares the next poll on the loop's own
 * thread. StartPolling hands the watcher a copy of the descriptors, and the watcher wakes the loop
 * when its poll ends. The next Pass takes the results back through StopPolling. mutex_ guards the
 * polling state the threads share; deferred_, dirty_ and fds_ have no lock and belong to the
 * loop's thread.
 */
#include "platform/accessibility/atk/glib_loop_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <exception>
#include <utility>

TGlibLoopSource::~TGlibLoopSource() {
  if (watcher_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      interrupted_ = true;
    }
    const char byte = 0;
    (void)!write(interruptPipe_[1], &byte, 1);
    changed_.notify_all();
    // The watcher must end before the pipe closes, since it polls and reads that pipe.
    watcher_.join();
  }
  for (int fd : interruptPipe_) {
    if (fd >= 0) close(fd);
  }
  // Work never run lets go of what it held before the context goes.
  deferred_.clear();
  if (context_ != nullptr) g_main_context_release(context_);
}

bool TGlibLoopSource::AcquireContext() {
  // Non-blocking, so that the watcher's draining read ends once the pipe is empty.
  if (pipe2(interruptPipe_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  context_ = g_main_context_default();
  if (!g_main_context_acquire(context_)) {
    context_ = nullptr;
    return false;
  }
  return true;
}

void TGlibLoopSource::StartWatching() {
  watcher_ = std::thread([this] { Watch(); });
}

void TGlibLoopSource::Defer(std::function<void()> work) {
  deferred_.push_back(std::move(work));
  MarkDirty();
}

void TGlibLoopSource::MarkDirty() {
  dirty_ = true;
  // Several calls before the next pass post one wake between them.
  if (!inPass_ && !wakePending_) {
    wakePending_ = true;
    application_.Backend().Wake();
  }
}

void TGlibLoopSource::RunDeferred() {
  // Taken out first, so work that defers more adds to a fresh list for a later turn instead of
  // changing the one being walked.
  std::vector<std::function<void()>> work = std::move(deferred_);
  deferred_.clear();
  for (auto& w : work) {
    try {
      w();
    } catch (...) {
      application_.HandleException(std::current_exception());
    }
  }
}

void TGlibLoopSource::Watch() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return polling_ || quit_; });
    if (quit_) return;
    std::vector<GPollFD> fds = watched_;
    const int timeout = watchTimeout_;
    lock.unlock();
    fds.push_back({interruptPipe_[0], G_IO_IN, 0});
    g_poll(fds.data(), static_cast<guint>(fds.size()), timeout);
    char buffer[64];
    while (read(interruptPipe_[0], buffer, sizeof buffer) > 0) {
    }
    fds.pop_back();
    lock.lock();
    watched_ = std::move(fds);
    polling_ = false;
    // An interrupted poll needs no wake: the thread that broke it off is already waiting for it.
    const bool wake = !interrupted_;
    changed_.notify_all();
    if (wake) {
      lock.unlock();
      application_.Backend().Wake();
      lock.lock();
    }
  }
}

void TGlibLoopSource::StopPolling() {
  std::unique_lock lock(mutex_);
  if (polling_) {
    interrupted_ = true;
    const char byte = 0;
    (void)!write(interruptPipe_[1], &byte, 1);
    changed_.wait(lock, [this] { return !polling_; });
  }
  // What the poll found, for GLib's check.
  if (watched_.size() == fds_.size()) {
    // Only revents is copied, by position, as watched_ began as a copy of fds_.
    for (size_t i = 0; i < fds_.size(); ++i) fds_[i].revents = watched_[i].revents;
  }
}

void TGlibLoopSource::StartPolling() {
  std::lock_guard lock(mutex_);
  watched_ = fds_;
  polling_ = true;
  interrupted_ = false;
  changed_.notify_all();
}

void TGlibLoopSource::Pass() {
  // A modal box opened by deferred work runs this loop again: leave GLib to the outer pass.
  if (inPass_) return;
  if (context_ == nullptr) {
    // No bus: only the work asked for through the objects.
    inPass_ = true;
    wakePending_ = false;
    RunDeferred();
    inPass_ = false;
    return;
  }
  {
    // The marquee's ticks and the pointer's moves change nothing of GLib's: let it wait on.
    std::lock_guard lock(mutex_);
    if (polling_ && !dirty_) return;
  }
  inPass_ = true;
  dirty_ = false;
  wakePending_ = false;
  StopPolling();
  if (prepared_) {
    if (g_main_context_check(context_, maxPriority_, fds_.data(), static_cast<gint>(fds_.size()))) {
      g_main_context_dispatch(context_);
    }
    prepared_ = false;
  }
  RunDeferred();
  g_main_context_prepare(context_, &maxPriority_);
  gint timeout = -1;
  for (;;) {
    // Query returns how many descriptors it needs, even beyond the room given: with room for 0 and
    // 3 needed, fds_ grows to 3 and the second query fills it.
    const gint needed = g_main_context_query(context_, maxPriority_, &timeout, fds_.data(),
                                             static_cast<gint>(fds_.size()));
    if (needed <= static_cast<gint>(fds_.size())) {
      fds_.resize(static_cast<size_t>(needed));
      break;
    }
    fds_.resize(static_cast<size_t>(needed));
  }
  prepared_ = true;
  // Work deferred during this pass makes the poll return at once, so the watcher wakes the loop
  // for it.
  watchTimeout_ = deferred_.empty() ? timeout : 0;
  StartPolling();
  inPass_ = false;
}
