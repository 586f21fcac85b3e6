#include "app/screen_reader_support.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/accessibility/at_status_watch.h"
#include "platform/core/printable_text.h"
#include "platform/ui/application.h"

namespace {

using TStart = bool (*)(TApplication*);
using TStop = void (*)();

constexpr const char* ModuleName = "onirka-accessibility.so";

TStart startBridge = nullptr;
TStop stopBridge = nullptr;
bool loadTried = false;
bool running = false;

// The module is looked for only beside the executable itself, never on a path the environment
// could change: where the package installs it, then (in a build tree) right next to it.
std::string ExecutableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

bool Load() {
  loadTried = true;
  const std::string directory = ExecutableDirectory();
  if (directory.empty()) return false;
  const std::string candidates[] = {
      directory + "/" ONIRKA_MODULE_DIR_FROM_BINARY "/" + ModuleName,
      directory + "/" + ModuleName,
  };
  std::string error = std::string(ModuleName) + " is not installed";
  for (const std::string& path : candidates) {
    if (access(path.c_str(), F_OK) != 0) continue;
    // Kept for the life of the process: the bus bridge registers exit handlers of its own.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module != nullptr) {
      startBridge = reinterpret_cast<TStart>(dlsym(module, "onirka_accessibility_start"));
      stopBridge = reinterpret_cast<TStop>(dlsym(module, "onirka_accessibility_stop"));
      if (startBridge != nullptr && stopBridge != nullptr) return true;
      error = path + " is not Onirka's screen-reader module";
    } else {
      const char* reason = dlerror();
      error = reason != nullptr ? reason : path;
    }
    startBridge = nullptr;
    stopBridge = nullptr;
    break;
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

// Starts the module on the loop's thread once the watch has seen an assistive technology.
class TStarter : public TLoopSource {
 public:
  void Pass() override;
  TApplication* application = nullptr;
};

std::unique_ptr<TAtStatusWatch> watch;
TStarter starter;

void TStarter::Pass() {
  if (!watch->Active()) return;
  StartModule(*application);
  // Started or not, the answer is in: the watch has ended, and this source has done its work.
  application->RemoveLoopSource(this);
}

}  // namespace

void WatchForScreenReader(TApplication& application, int waitMs) {
  if (watch == nullptr) {
    const char* disabled = std::getenv("NO_AT_BRIDGE");
    if (disabled != nullptr && std::string(disabled) == "1") return;
    const std::optional<TBusSocket> bus = TAtStatusWatch::SessionBus();
    if (!bus) return;
    starter.application = &application;
    application.AddLoopSource(&starter);
    watch = std::make_unique<TAtStatusWatch>(*bus, [&application] {
      if (application.HasBackend()) application.Backend().Wake();
    });
  }
  if (waitMs > 0 && watch->WaitForAnswer(waitMs)) StartModule(application);
}

void StopScreenReaderSupport() {
  watch.reset();
  if (starter.application != nullptr) starter.application->RemoveLoopSource(&starter);
  if (!running) return;
  stopBridge();
  running = false;
}
