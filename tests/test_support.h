#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/headless/headless_backend.h"
#include "platform/core/resources.h"
#include "platform/ui/application.h"

// Gives each test a fresh application on the headless backend and a private temporary
// directory, and restores both afterwards.
class THeadlessApp {
 public:
  THeadlessApp();
  ~THeadlessApp();
  THeadlessBackend& Backend() { return *backend_; }
  const std::string& TempDir() const { return tempDir_; }

 private:
  THeadlessBackend* backend_;
  std::string tempDir_;
  std::string oldTmpdir_;
  bool hadTmpdir_ = false;
};

// A test on a fresh headless application, driven as a user would: every event goes to the
// active window and is handled before the next one is sent.
class THeadlessTest : public testing::Test {
 protected:
  // Handles what is due now, without letting virtual time pass.
  void Run() { app.Backend().RunFor(0); }
  void Send(TInputEvent::Kind kind, int x = 0, int y = 0, TMouseButton button = mbLeft,
            TShiftState shift = 0, uint16_t key = 0, const std::string& text = {});
  // Moves there, then presses and releases the left button.
  void Click(int x, int y);
  void Wheel(int x, int y, int notches);
  void KeyEvent(TInputEvent::Kind kind, uint16_t key, TShiftState shift = 0);
  void Press(uint16_t key, TShiftState shift = 0);
  // Characters as the keyboard delivers them, UTF-8 here.
  void TypeText(const std::string& utf8);

  const TBitmap& Screen() { return app.Backend().MainWindow()->screen; }
  // The main window's pixel without its alpha byte.
  TPixel Pixel(int x, int y) { return Screen().Pixel(x, y) & 0xFFFFFF; }

  THeadlessApp app;
};

// The built-in resources with some left out or replaced (by name), for as long as the fixture
// lives.
class TResourceFixture {
 public:
  explicit TResourceFixture(const std::vector<std::string>& without,
                            const std::vector<TResourceEntry>& replacements = {});
  ~TResourceFixture();
  TResourceFixture(const TResourceFixture&) = delete;
  TResourceFixture& operator=(const TResourceFixture&) = delete;

 private:
  std::vector<TResourceEntry> entries_;
  std::unique_ptr<TResourceModule> module_;
};

// The entries a string list makes of text: one per line, whatever the line break.
std::vector<std::string> Split(const std::string& text);

std::string ReadSourceFile(const std::string& relativePath);

// Work done once, on a turn of the loop: inside a box's own loop while the box is open.
class TOnceInTheLoop : public TLoopSource {
 public:
  explicit TOnceInTheLoop(std::function<void()> work) : work_(std::move(work)) {
    Application.AddLoopSource(this);
  }
  ~TOnceInTheLoop() override { Application.RemoveLoopSource(this); }
  void Pass() override {
    Application.RemoveLoopSource(this);
    work_();
  }

 private:
  std::function<void()> work_;
};
