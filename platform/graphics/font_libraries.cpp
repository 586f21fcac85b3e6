#include "platform/graphics/font_libraries.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/core/module_file.h"
#include "platform/core/printable_text.h"
#include "platform/graphics/font_engine.h"

// Defined where the table is linked in (the tests); the program has none and loads its module.
extern "C" const TFontLibraries* onirka_font_libraries() __attribute__((weak));

namespace {

std::string& ModulePath() {
  static std::string path;
  return path;
}

// Only the module this program was built with, from the one path its build or install gave
// it, checked as the file the loader is then handed.
const TFontLibraries* Load() {
  const std::string& path = ModulePath();
  std::string error = "the program names no font module";
  if (path.empty()) {
    if (onirka_font_libraries != nullptr) return onirka_font_libraries();
  } else if (const TModuleFile file = TModuleFile::Open(path); !file.IsOpen()) {
    error = file.Error();
  } else if (void* module =
                 dlopen(file.LoaderPath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    // Kept for the life of the process, as the faces made with it are.
    using TGet = const TFontLibraries* (*)();
    if (auto get = reinterpret_cast<TGet>(dlsym(module, "onirka_font_libraries"))) return get();
    error = path + " is not Onirka's font module";
  } else {
    const char* reason = dlerror();
    error = path + ": " + (reason != nullptr ? reason : "cannot be loaded");
  }
  std::fprintf(stderr, "onirka: no fonts, so the window shows no text: %s\n",
               PrintableText(error).c_str());
  return nullptr;
}

}  // namespace

void SetFontModulePath(std::string path) {
  ModulePath() = std::move(path);
}

const TFontLibraries* FontLibraries() {
  static const TFontLibraries* libraries = Load();
  return libraries;
}
