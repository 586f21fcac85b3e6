// A key release in the search field on the full dictionary, from the event to the repainted
// pixels: the scan, the description and the repaint.

#include <benchmark/benchmark.h>

#include "app/main_form.h"
#include "platform/core/cp1250.h"
#include "platform/ui/application.h"
#include "tests/test_support.h"

namespace {

void KeyRelease(benchmark::State& state, const char* typed) {
  THeadlessApp app;
  Application.CreateForm(Form1);
  Form1->Show();
  app.Backend().RunFor(3000);
  Form1->szuk->SetText(Utf8ToCp1250(typed));
  TInputEvent up;
  up.kind = TInputEvent::KeyUp;
  up.key = 'A';
  up.window = app.Backend().MainWindow()->id;
  bool flip = false;
  for (auto _ : state) {
    // Alternate the selection so that every release changes the pane and repaints it.
    Form1->szuklist->SetItemIndex(flip ? 0 : 1);
    Form1->wyn->SetText(flip ? "a" : "b");
    flip = !flip;
    app.Backend().Post(up);
    Application.HandleMessage(0);
  }
}

}  // namespace

BENCHMARK_CAPTURE(KeyRelease, FirstEntry, "abecadło")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyRelease, NearTheEnd, "żaba")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyRelease, FitsNothing, "q")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
