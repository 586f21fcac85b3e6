#include <unistd.h>

#include <cstdio>
#include <optional>

#include "app/command_line.h"
#include "app/form_classes.h"
#include "app/main_form.h"
#include "app/screen_reader_support.h"
#include "platform/backend/x11/x11_backend.h"
#include "platform/core/printable_text.h"
#include "platform/core/resources.h"
#include "platform/core/standard_descriptors.h"
#include "platform/core/startup_trace.h"
#include "platform/graphics/font_engine.h"
#include "platform/graphics/icon.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
  const std::optional<unsigned> closed = SecureStandardDescriptors();
  if (!closed) {
    // Nothing else is open yet, so this reaches the real stderr or nowhere.
    std::fprintf(stderr, "onirka: cannot open /dev/null for a closed standard descriptor\n");
    return 1;
  }
  // The help or the version written to /dev/null in place of a closed output has not been
  // delivered, and says so as it did before.
  TDescriptorOutput out(STDOUT_FILENO, (*closed & (1u << STDOUT_FILENO)) == 0);
  TDescriptorOutput err(STDERR_FILENO, true);
  if (const auto status = HandleCommandLine({argv + 1, argv + argc}, out, err)) return *status;
  std::string error;
  std::unique_ptr<TX11Backend> backend = TX11Backend::Open(error);
  if (backend == nullptr) {
    std::fprintf(stderr, "onirka: %s\n", PrintableText(error).c_str());
    return 1;
  }
  StartupMilestone("display ready");
  Application.SetBackend(std::move(backend));
  Application.Initialize();
  Application.SetTitle("Onirka");
  Application.SetIcon(LoadIconResource(TResourceModule::Current(), "MAINICON"));
  if (const TResourceEntry* icons = TResourceModule::Current().Find("WINDOWICONS", "RAW")) {
    Application.SetIconSet({reinterpret_cast<const char*>(icons->data), icons->size});
  }
  RegisterFormClasses();
  // The first frame shows the picture alone: the text waits until it is up, and so does the
  // loading of the font libraries.
  TFontFace::SetDeferred(true);
  SetFontModulePath(ONIRKA_FONTS_MODULE_PATH);
  // A start that fails says why in a box, which a screen reader must read too.
  Application.BeforeFirstBox([] { WatchForScreenReader(Application, 500); });
  Application.CreateForm(Form1);
  // The form has written out the lists and the picture and read its design: the copies built into
  // the executable are not needed again.
  TResourceModule::ReleaseBuiltInPages();
  // A screen reader can wait for the first frame; the user looking at the window cannot.
  Application.AfterFirstFrame([] { WatchForScreenReader(Application); });
  Application.Run();
  StopScreenReaderSupport();
  return 0;
}
