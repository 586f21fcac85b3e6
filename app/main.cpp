#include <cstdio>
#include <iostream>

#include "app/command_line.h"
#include "app/main_form.h"
#include "controls/scrolling_text/register.h"
#include "platform/accessibility/atk/atk_bridge.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/core/resources.h"
#include "platform/core/startup_trace.h"
#include "platform/graphics/font_engine.h"
#include "platform/graphics/icon.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
  if (const auto status = HandleCommandLine({argv + 1, argv + argc}, std::cout, std::cerr))
    return *status;
  std::string error;
  std::unique_ptr<TSdlBackend> backend = TSdlBackend::Open(error);
  if (backend == nullptr) {
    std::fprintf(stderr, "onirka: %s\n", error.c_str());
    return 1;
  }
  StartupMilestone("SDL ready");
  Application.SetBackend(std::move(backend));
  Application.Initialize();
  Application.SetTitle("Onirka");
  Application.SetIcon(LoadIconResource(TResourceModule::Current(), "MAINICON"));
  RegisterScrollingText();
  // The first frame shows the picture alone: the text waits until it is up.
  TFontFace::SetDeferred(true);
  // A start that fails says why in a box, which a screen reader must read too.
  Application.BeforeFirstBox([] { StartAccessibilityBridge(Application); });
  Application.CreateForm(Form1);
  // A screen reader can wait for the first frame; the user looking at the window cannot.
  Application.AfterFirstFrame([] { StartAccessibilityBridge(Application); });
  Application.Run();
  StopAccessibilityBridge();
  return 0;
}
