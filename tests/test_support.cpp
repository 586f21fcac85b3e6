/*
 * Surroundings for tests that need an application without a display. Constructing THeadlessApp
 * installs a headless backend in the global Application and points TMPDIR at a new directory;
 * THeadlessTest turns gestures into input events delivered to that backend, and TResourceFixture
 * swaps the current resource module. Application, the environment and the current module are
 * shared by the whole process, so the lifetimes of two fixtures of one kind must not overlap.
 */
#include "tests/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/form_classes.h"
#include "platform/core/cp1250.h"
#include "platform/core/string_list.h"
#include "platform/ui/application.h"

THeadlessApp::THeadlessApp() {
  auto backend = std::make_unique<THeadlessBackend>();
  // Taken before the move, which leaves the local pointer empty; Backend() relies on it until the
  // destructor replaces the backend.
  backend_ = backend.get();
  Application.SetBackend(std::move(backend));
  Application.Initialize();
  Application.SetTitle("Onirka");
  // What the program registers at start-up; each test here is a program start of its own.
  RegisterFormClasses();
  if (const char* old = std::getenv("TMPDIR")) {
    hadTmpdir_ = true;
    oldTmpdir_ = old;
  }
  // Must come before setenv, because temp_directory_path reads TMPDIR itself. mkdtemp replaces the
  // X's in place, hence the writable buffer.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/onirka-test-XXXXXX";
  tempDir_ = mkdtemp(pattern.data());
  setenv("TMPDIR", tempDir_.c_str(), 1);
}

THeadlessApp::~THeadlessApp() {
  Application.Finalize();
  Application.SetBackend(nullptr);
  std::filesystem::remove_all(tempDir_);
  // An unset TMPDIR and an empty one differ, so the flag decides, not the saved text.
  if (hadTmpdir_) {
    setenv("TMPDIR", oldTmpdir_.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

void THeadlessTest::Send(TInputEvent::Kind kind, int x, int y, TMouseButton button,
                         TShiftState shift, uint16_t key, const std::string& text) {
  TInputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  e.shift = shift;
  e.key = key;
  e.text = text;
  app.Backend().Deliver(e);
}

void THeadlessTest::Click(int x, int y) {
  Send(TInputEvent::MouseMove, x, y);
  Send(TInputEvent::MouseDown, x, y, mbLeft, ssLeft);
  Send(TInputEvent::MouseUp, x, y);
}

void THeadlessTest::Wheel(int x, int y, int notches) {
  TInputEvent e;
  e.kind = TInputEvent::Wheel;
  e.x = x;
  e.y = y;
  e.wheel = notches;
  app.Backend().Deliver(e);
}

void THeadlessTest::KeyEvent(TInputEvent::Kind kind, uint16_t key, TShiftState shift) {
  Send(kind, 0, 0, mbLeft, shift, key);
}

void THeadlessTest::Press(uint16_t key, TShiftState shift) {
  KeyEvent(TInputEvent::KeyDown, key, shift);
  KeyEvent(TInputEvent::KeyUp, key, shift);
}

void THeadlessTest::TypeText(const std::string& utf8) {
  Send(TInputEvent::Text, 0, 0, mbLeft, 0, 0, Utf8ToCp1250(utf8));
}

TResourceFixture::TResourceFixture(const std::vector<std::string>& without,
                                   const std::vector<TResourceEntry>& replacements) {
  for (const TResourceEntry& entry : BuiltInResources()) {
    bool skip = false;
    // A replacement also drops the built-in entry of its name, then is appended below; one with a
    // new name is simply added.
    for (const auto& name : without) skip = skip || name == entry.name;
    for (const auto& r : replacements) skip = skip || std::string(r.name) == entry.name;
    if (!skip) entries_.push_back(entry);
  }
  for (const auto& r : replacements) entries_.push_back(r);
  module_ = std::make_unique<TResourceModule>(entries_);
  TResourceModule::SetCurrent(module_.get());
}

TResourceFixture::~TResourceFixture() {
  // Cleared before module_ is destroyed, or the current module would dangle.
  TResourceModule::SetCurrent(nullptr);
}

std::vector<std::string> Split(const std::string& text) {
  TStringList list;
  list.SetText(text);
  return list.Items();
}

std::string ReadSourceFile(const std::string& relativePath) {
  std::ifstream file(std::string(ONIRKA_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened yields an empty string, not an error.
  text << file.rdbuf();
  return text.str();
}
