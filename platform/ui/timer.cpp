/*
 * Registers a timer with the application while it is enabled, has a non-zero interval and a
 * handler, and a backend exists. The setters funnel into Update, which gives back the backend's
 * timer before it takes another, so one object holds at most one. From then on the message loop
 * drives it through Tick, by way of dueAt_.
 */
#include "platform/ui/timer.h"

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/design.h"
#include "platform/ui/design_values.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  // With enabled_ false, Update can only release, so no registration outlives the object.
  enabled_ = false;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (StoreIfChanged(enabled_, enabled)) Update();
}

void TTimer::SetInterval(uint32_t interval) {
  if (StoreIfChanged(interval_, interval)) Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  Update();
}

// Every change of the settings restarts the count from now, as a fresh system timer would.
void TTimer::Update() {
  const bool wanted = enabled_ && interval_ != 0 && onTimer_ != nullptr;
  if (running_) {
    running_ = false;
    Application.UnregisterTimer(this);
    if (Application.HasBackend()) Application.Backend().ReleaseTimer();
  }
  if (!wanted || !Application.HasBackend()) return;
  // On a refusal running_ is still false, but the setting that led here stays stored.
  if (!Application.Backend().AllocateTimer()) throw EOutOfResources(Messages::NoTimers());
  running_ = true;
  dueAt_ = Application.Backend().NowMs() + interval_;
  Application.RegisterTimer(this);
}

// Needs a non-zero interval_, or the loop would not end; Update registers no other. Due at 1000
// with interval 100, a tick at 1250 calls the handler once and leaves dueAt_ at 1300.
void TTimer::Tick(uint64_t now) {
  // Ticks missed while the thread was busy are dropped, keeping the timer's phase.
  while (dueAt_ <= now) dueAt_ += interval_;
  // A copy, because the handler may replace onTimer_ while it runs.
  const TNotifyEvent handler = onTimer_;
  if (handler) handler(this);
}

void TTimer::RegisterDesign(TDesignRegistry& r) {
  r.RegisterClass<TTimer, TComponent>("TTimer");
  r.RegisterProperty<TTimer>("Enabled",
                             [](TTimer& t, const TDesignValue& v) { t.SetEnabled(v.Bool()); });
  r.RegisterProperty<TTimer>("Interval", [](TTimer& t, const TDesignValue& v) {
    t.SetInterval(static_cast<uint32_t>(v.Int()));
  });
  r.RegisterEvent<TTimer, TNotifyEvent>("OnTimer",
                                        [](TTimer& t, const TNotifyEvent& e) { t.SetOnTimer(e); });
}
