#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/main_form.h"
#include "platform/ui/application.h"
#include "tests/test_support.h"

// The real main form on the headless backend, driven like a user would: each test is a fresh
// program start with the window shown and active.
class TMainFormTest : public THeadlessTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The unit's state is zero when the program is loaded; a test that starts the program again
// starts from there too.
void ResetProgramState();
