#include "app/screen_reader_support.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/accessibility/status/at_status_watch.h"
#include "platform/core/module_file.h"
#include "platform/core/printable_text.h"
#include "platform/ui/application.h"

namespace {

using TStart = bool (*)(TAccessibleHost*);
using TStop = void (*)();

TStart startBridge = nullptr;
TStop stopBridge = nullptr;
bool loadTried = false;
bool running = false;

// Only the module this program was built with, from the one path the build or the install gave
// it (never a path the environment, the working folder or another user could change), and only
// once it has been checked as the file the loader is then handed.
bool Load() {
  loadTried = true;
  const std::string path = ONIRKA_MODULE_PATH;
  const TModuleFile file = TModuleFile::Open(path);
  std::string error = file.Error();
  if (file.IsOpen()) {
    // Kept for the life of the process: the bus bridge registers exit handlers of its own.
    void* module = dlopen(file.LoaderPath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module != nullptr) {
      startBridge = reinterpret_cast<TStart>(dlsym(module, "onirka_accessibility_start"));
      stopBridge = reinterpret_cast<TStop>(dlsym(module, "onirka_accessibility_stop"));
      if (startBridge != nullptr && stopBridge != nullptr) return true;
      error = path + " is not Onirka's screen-reader module";
    } else {
      const char* reason = dlerror();
      error = path + ": " + (reason != nullptr ? reason : "cannot be loaded");
    }
    startBridge = nullptr;
    stopBridge = nullptr;
  }
  std::fprintf(stderr, "onirka: no screen-reader support: %s\n", PrintableText(error).c_str());
  return false;
}

bool StartModule(TApplication& application) {
  if (running) return true;
  if (startBridge == nullptr && (loadTried || !Load())) return false;
  running = startBridge(&application);
  return running;
}

std::unique_ptr<TAtStatusWatch> watch;

// The bridge goes to the very bus the watch found answering, rather than looking it up again on
// the loop's thread, where a bus that does not answer would hold up the window; the address
// reaches it as the toolkits' own setting. The watch's thread has ended by now and reads no
// environment.
bool StartOnReadyBus(TApplication& application) {
  const std::optional<std::string> bus = watch->ReadyBus();
  if (!bus) return false;
  setenv("AT_SPI_BUS_ADDRESS", bus->c_str(), 1);
  StartModule(application);
  return true;
}

// Starts the module on the loop's thread once the watch has found the accessibility bus ready.
class TStarter : public TLoopSource {
 public:
  void Pass() override;
  TApplication* application = nullptr;
};

TStarter starter;

void TStarter::Pass() {
  // Started or not, the answer is in: the watch has ended, and this source has done its work.
  if (StartOnReadyBus(*application)) application->RemoveLoopSource(this);
}

}  // namespace

void WatchForScreenReader(TApplication& application, int waitMs) {
  if (watch == nullptr) {
    const char* disabled = std::getenv("NO_AT_BRIDGE");
    if (disabled != nullptr && std::string(disabled) == "1") return;
    const auto wake = [&application] {
      if (application.HasBackend()) application.Backend().Wake();
    };
    // A bus named in the environment is the accessibility bus, and says one is wanted; no
    // session bus is asked then.
    if (const char* given = std::getenv("AT_SPI_BUS_ADDRESS"); given != nullptr && *given) {
      watch = std::make_unique<TAtStatusWatch>(TBusSocket{}, wake, given);
    } else {
      const std::optional<TBusSocket> bus = TAtStatusWatch::SessionBus();
      if (!bus) return;
      watch = std::make_unique<TAtStatusWatch>(*bus, wake);
    }
    starter.application = &application;
    application.AddLoopSource(&starter);
  }
  if (waitMs > 0 && watch->WaitForAnswer(waitMs)) StartOnReadyBus(application);
}

void StopScreenReaderSupport() {
  watch.reset();
  if (starter.application != nullptr) starter.application->RemoveLoopSource(&starter);
  if (!running) return;
  stopBridge();
  running = false;
}
