#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/main_form.h"
#include "platform/ui/application.h"
#include "tests/test_support.h"

// The real main form on the headless backend, driven like a user would: each test is a fresh
// program start with the window shown and active.
class TMainFormTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Posts one event to the main window and lets the loop handle it.
  void Send(TInputEvent::Kind kind, int x = 0, int y = 0, TMouseButton button = mbLeft,
            TShiftState shift = 0, uint16_t key = 0, const std::string& text = {});
  void KeyEvent(TInputEvent::Kind kind, uint16_t key, TShiftState shift = 0);
  void Press(uint16_t key, TShiftState shift = 0);
  // Characters as the keyboard delivers them, UTF-8 here.
  void TypeText(const std::string& utf8);
  void Click(int x, int y);
  TPixel Pixel(int x, int y);

  THeadlessApp app;
};

// The unit's state is zero when the program is loaded; a test that starts the program again
// starts from there too.
void ResetProgramState();
