// Platform timers: ticks are messages of the one thread, late when it is busy, never caught up
// or doubled, and refused when the system has none left.

#include "platform/ui/timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "tests/test_support.h"

namespace {
// Ticks are recorded relative to start, which the constructor leaves at 0: set it before the first
// RunFor, or the times are absolute.
struct Recorder {
  THeadlessApp& app;
  std::vector<uint64_t> ticks;
  TTimer timer{nullptr};
  explicit Recorder(THeadlessApp& a, uint32_t interval) : app(a) {
    timer.SetInterval(interval);
    timer.SetOnTimer([this](TObject*) { ticks.push_back(app.Backend().NowMs() - start); });
  }
  uint64_t start = 0;
};
}  // namespace

TEST(Timer, TicksEveryIntervalFromWhenItStarted) {
  THeadlessApp app;
  const uint64_t t0 = app.Backend().NowMs();
  Recorder r(app, 100);
  r.start = t0;
  app.Backend().RunFor(350);
  EXPECT_EQ(r.ticks, (std::vector<uint64_t>{100, 200, 300}));
}

// The ticks due at 200, 300, 400 and 500 fall in the busy stretch and collapse into one at 520.
// The next comes at 600, not 620, so a late tick does not shift the rhythm.
TEST(Timer, LateTicksAreNeitherCaughtUpNorDoubled) {
  THeadlessApp app;
  Recorder r(app, 100);
  r.start = app.Backend().NowMs();
  app.Backend().RunFor(150);
  app.Backend().Busy(370);  // the thread was busy from 150 to 520
  app.Backend().RunFor(200);
  EXPECT_EQ(r.ticks, (std::vector<uint64_t>{100, 520, 600, 700}));
}

// The change at 90 cancels the tick due at 100 and counts 50 from there, giving 140. Disabling at
// 150 drops the one due at 190; enabling at 250 starts a full interval, giving 300.
TEST(Timer, NewIntervalOrEnablingRestartsTheCount) {
  THeadlessApp app;
  Recorder r(app, 100);
  r.start = app.Backend().NowMs();
  app.Backend().RunFor(90);
  r.timer.SetInterval(50);
  app.Backend().RunFor(60);
  r.timer.SetEnabled(false);
  app.Backend().RunFor(100);
  r.timer.SetEnabled(true);
  app.Backend().RunFor(60);
  EXPECT_EQ(r.ticks, (std::vector<uint64_t>{140, 300}));
}

TEST(Timer, NoTickWithoutHandlerOrPeriod) {
  THeadlessApp app;
  Recorder r(app, 0);
  r.start = app.Backend().NowMs();
  app.Backend().RunFor(1000);
  EXPECT_TRUE(r.ticks.empty());
  EXPECT_FALSE(r.timer.Running());
}

TEST(Timer, ARefusedTimerRaisesTheResourceError) {
  THeadlessApp app;
  app.Backend().SetTimerLimit(0);
  TTimer timer(nullptr);
  // Disabled first because a timer starts out enabled, as Recorder shows by ticking without
  // SetEnabled; the refusal then comes from the call inside the try.
  timer.SetEnabled(false);
  timer.SetOnTimer([](TObject*) {});
  try {
    timer.SetEnabled(true);
    FAIL();
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), "Not enough timers available");
  }
}

TEST(Timer, AnExceptionFromATickGoesToTheErrorBoxAndTheTimerGoesOn) {
  THeadlessApp app;
  int ticks = 0;
  TTimer timer(nullptr);
  timer.SetInterval(100);
  timer.SetOnTimer([&](TObject*) {
    ++ticks;
    throw ERangeError("ColorIndex can't be less than 1 or greater than 15");
  });
  app.Backend().RunFor(250);
  EXPECT_EQ(ticks, 2);
  ASSERT_EQ(app.Backend().Dialogs().size(), 2u);
  // The box adds the full stop that the exception's message lacks.
  EXPECT_EQ(app.Backend().Dialogs()[0].text, "ColorIndex can't be less than 1 or greater than 15.");
}
