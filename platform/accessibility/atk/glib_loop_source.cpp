#include "platform/accessibility/atk/glib_loop_source.h"

#include <exception>
#include <utility>

TGlibLoopSource::~TGlibLoopSource() {
  // Work never run lets go of what it held before the context goes.
  deferred_.clear();
  if (context_ != nullptr) g_main_context_release(context_);
}

bool TGlibLoopSource::AcquireContext() {
  context_ = g_main_context_default();
  if (!g_main_context_acquire(context_)) {
    context_ = nullptr;
    return false;
  }
  return true;
}

void TGlibLoopSource::Defer(std::function<void()> work) {
  deferred_.push_back(std::move(work));
}

// At the start of a turn, outside GLib's dispatch: a box opened by this work serves GLib in its
// own loop.
void TGlibLoopSource::Pass() {
  std::vector<std::function<void()>> work = std::move(deferred_);
  deferred_.clear();
  for (auto& w : work) {
    try {
      w();
    } catch (...) {
      host_.HandleException(std::current_exception());
    }
  }
}

int TGlibLoopSource::Prepare(std::vector<TWaitDescriptor>& descriptors) {
  // A turn of a loop inside another source's work, between this one's wait and its check: GLib
  // is the outer turn's.
  if (inTurn_) {
    ++skipped_;
    return -1;
  }
  inTurn_ = true;
  // Work asked for waits for nothing.
  gint timeout = deferred_.empty() ? -1 : 0;
  if (context_ == nullptr) return timeout;
  // GLib's sources may have changed since the last turn (what was said on the bus adds an idle,
  // a timeout or a connection's watch): they are asked again every time.
  if (g_main_context_prepare(context_, &maxPriority_)) timeout = 0;
  gint glibTimeout = -1;
  for (;;) {
    const gint needed = g_main_context_query(context_, maxPriority_, &glibTimeout, fds_.data(),
                                             static_cast<gint>(fds_.size()));
    const bool fitted = needed <= static_cast<gint>(fds_.size());
    fds_.resize(static_cast<size_t>(needed));
    if (fitted) break;
  }
  prepared_ = true;
  if (glibTimeout >= 0 && (timeout < 0 || glibTimeout < timeout)) timeout = glibTimeout;
  for (const GPollFD& fd : fds_) {
    descriptors.push_back({fd.fd, static_cast<short>(fd.events), 0});
  }
  return timeout;
}

void TGlibLoopSource::Check(std::span<const TWaitDescriptor> descriptors) {
  if (skipped_ > 0) {
    --skipped_;
    return;
  }
  if (!inTurn_) return;
  if (prepared_) {
    prepared_ = false;
    for (size_t i = 0; i < fds_.size() && i < descriptors.size(); ++i)
      fds_[i].revents = static_cast<gushort>(descriptors[i].revents);
    if (g_main_context_check(context_, maxPriority_, fds_.data(), static_cast<gint>(fds_.size())))
      g_main_context_dispatch(context_);
  }
  inTurn_ = false;
}
