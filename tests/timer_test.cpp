// Platform timers: ticks are messages of the one thread, late when it is busy, never caught up
// or doubled, and refused when the system has none left.

#include "platform/ui/timer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <span>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/ui/application.h"
#include "tests/test_support.h"

namespace {
// Notes the time of each tick in milliseconds after start. A test sets start before it runs the
// loop; left at 0, the ticks would be the backend's own clock readings. The handler keeps this, so
// a Recorder must stay where it was built.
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

TEST(Timer, LateTicksAreNeitherCaughtUpNorDoubled) {
  THeadlessApp app;
  Recorder r(app, 100);
  r.start = app.Backend().NowMs();
  app.Backend().RunFor(150);
  // The ticks due at 200, 300, 400 and 500 become one at 520. The next comes at 600, not 620: the
  // count keeps to the start rather than to the late tick.
  app.Backend().Busy(370);  // the thread was busy from 150 to 520
  app.Backend().RunFor(200);
  EXPECT_EQ(r.ticks, (std::vector<uint64_t>{100, 520, 600, 700}));
}

TEST(Timer, NewIntervalOrEnablingRestartsTheCount) {
  THeadlessApp app;
  Recorder r(app, 100);
  r.start = app.Backend().NowMs();
  app.Backend().RunFor(90);
  // Nothing has ticked by 90, and the new count from there gives 90 + 50 = 140. The tick due at
  // 190 is lost to the disabling at 150; enabling at 250 gives 250 + 50 = 300.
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
  // A timer is enabled from the start, so setting the handler would already ask for a system
  // timer, outside the try block.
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
  // The ticks at 100 and 200 both throw: the second shows that the first exception did not stop
  // the timer. The box adds the full stop that the message lacks.
  app.Backend().RunFor(250);
  EXPECT_EQ(ticks, 2);
  ASSERT_EQ(app.Backend().Dialogs().size(), 2u);
  EXPECT_EQ(app.Backend().Dialogs()[0].text, "ColorIndex can't be less than 1 or greater than 15.");
}

// Another loop's descriptor and its next timeout are part of the one wait: what becomes ready is
// checked on the same thread, and the wait ends no later than that loop asked.
class TPipeSource : public TLoopSource {
 public:
  TPipeSource() {
    EXPECT_EQ(pipe(fds), 0);
    Application.AddLoopSource(this);
  }
  ~TPipeSource() override {
    // Unregistered before the descriptors close, so the loop can't wait on closed ones.
    Application.RemoveLoopSource(this);
    close(fds[0]);
    close(fds[1]);
  }
  int Prepare(std::vector<TWaitDescriptor>& descriptors) override {
    descriptors.push_back({fds[0], POLLIN, 0});
    return limitMs;
  }
  void Check(std::span<const TWaitDescriptor> descriptors) override {
    ASSERT_EQ(descriptors.size(), 1u);
    if (descriptors[0].revents & POLLIN) {
      char byte = 0;
      // Taking the byte empties the pipe; left there, it would make the next wait end at once too.
      ASSERT_EQ(read(fds[0], &byte, 1), 1);
      readable.push_back(Application.Backend().NowMs());
    }
  }
  int fds[2] = {-1, -1};
  // With -1 the source sets no limit, so the test's first wait lasts its full 500 ms.
  int limitMs = -1;
  std::vector<uint64_t> readable;
};

TEST(LoopSources, TheirDescriptorsAndTimeoutsAreWaitedOnWithTheWindowSystems) {
  THeadlessApp app;
  TPipeSource source;
  const uint64_t t0 = app.Backend().NowMs();
  Application.HandleMessage(500);
  EXPECT_EQ(app.Backend().NowMs() - t0, 500u) << "nothing ready: the whole wait";
  EXPECT_TRUE(source.readable.empty());

  ASSERT_EQ(write(source.fds[1], "x", 1), 1);
  const uint64_t t1 = app.Backend().NowMs();
  Application.HandleMessage(500);
  EXPECT_EQ(source.readable, std::vector<uint64_t>{t1}) << "ready at once, no time waited";

  source.limitMs = 30;
  Application.HandleMessage(500);
  EXPECT_EQ(app.Backend().NowMs() - t1, 30u) << "the other loop's timeout ends the wait";
  // A timer still ticks on time beside a source that keeps the loop turning.
  Recorder r(app, 100);
  r.start = app.Backend().NowMs();
  // The source still asks for 30 ms, which doesn't divide 100, so a wait has to end at whichever
  // comes first, the source's limit or the tick.
  app.Backend().RunFor(250);
  EXPECT_EQ(r.ticks, (std::vector<uint64_t>{100, 200}));
}
