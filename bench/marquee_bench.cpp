// The credits marquee of the main window: what one tick costs (step, paint, present of the
// control's rectangle) and what one RebuildBitmaps costs, with the credits text and with a text
// twenty times as long, on the headless screen.

#include <benchmark/benchmark.h>

#include <string>

#include "app/main_form.h"
#include "controls/scrolling_text/scrolling_text.h"
#include "platform/ui/application.h"
#include "tests/test_support.h"

namespace {

// The main window after its reveal, its marquee running; `repeat` copies of the credits text.
class TRevealedWindow {
 public:
  explicit TRevealedWindow(int repeat) {
    Application.CreateForm(Form1);
    Form1->Show();
    app_.Backend().RunFor(3100);
    marquee_ = Form1->ScrollingText1;
    std::string text;
    for (int i = 0; i < repeat; ++i) text += marquee_->Text() + " ";
    marquee_->SetText(text);
  }
  TScrollingText& Marquee() { return *marquee_; }
  // The timer's own handler, as the message loop calls it.
  void Tick() { marquee_->ScrollTimer().OnTimer()(nullptr); }

 private:
  THeadlessApp app_;
  TScrollingText* marquee_ = nullptr;
};

void BM_MarqueeTick(benchmark::State& state) {
  TRevealedWindow window(static_cast<int>(state.range(0)));
  for (auto _ : state) window.Tick();
  state.counters["strip_px"] = window.Marquee().TextStrip().Width();
}
BENCHMARK(BM_MarqueeTick)->Arg(1)->Arg(20);

void BM_MarqueeRebuildBitmaps(benchmark::State& state) {
  TRevealedWindow window(static_cast<int>(state.range(0)));
  for (auto _ : state) window.Marquee().RebuildBitmaps();
  state.counters["strip_px"] = window.Marquee().TextStrip().Width();
}
BENCHMARK(BM_MarqueeRebuildBitmaps)->Arg(1)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
