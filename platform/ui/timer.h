#pragma once

#include <cstdint>

#include "platform/ui/component.h"

// Calls OnTimer every Interval ms through the message loop while enabled, with a period other
// than 0 and a handler. Late ticks are delivered late; missed ones are neither caught up nor
// doubled. A new period or enabling restarts the count.
class TDesignRegistry;

class TTimer : public TComponent {
 public:
  // Its class and properties, as a form design names them.
  static void RegisterDesign(TDesignRegistry& r);
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  // "Not enough timers available" when the system refuses the timer.
  void SetEnabled(bool enabled);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t interval);
  TNotifyEvent OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

  // For the message loop.
  bool Running() const { return running_; }
  uint64_t DueAt() const { return dueAt_; }
  void Tick(uint64_t now);

 private:
  void Update();

  bool enabled_ = true;
  uint32_t interval_ = 1000;
  TNotifyEvent onTimer_;
  bool running_ = false;
  uint64_t dueAt_ = 0;
};
