#include "tests/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/application.h"

THeadlessApp::THeadlessApp() {
  auto backend = std::make_unique<THeadlessBackend>();
  backend_ = backend.get();
  Application.SetBackend(std::move(backend));
  Application.Initialize();
  Application.SetTitle("Onirka");
  if (const char* old = std::getenv("TMPDIR")) {
    hadTmpdir_ = true;
    oldTmpdir_ = old;
  }
  std::string pattern = std::filesystem::temp_directory_path().string() + "/onirka-test-XXXXXX";
  tempDir_ = mkdtemp(pattern.data());
  setenv("TMPDIR", tempDir_.c_str(), 1);
}

THeadlessApp::~THeadlessApp() {
  Application.Finalize();
  Application.SetBackend(nullptr);
  std::filesystem::remove_all(tempDir_);
  if (hadTmpdir_) {
    setenv("TMPDIR", oldTmpdir_.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

std::string ReadSourceFile(const std::string& relativePath) {
  std::ifstream file(std::string(ONIRKA_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
