/*
 * Builds the main form headless and checks that it holds 2832 keywords.
 */
#include <gtest/gtest.h>

#include "app/main_form.h"
#include "platform/ui/application.h"
#include "tests/test_support.h"

TEST(Smoke, FormBuilds) {
  THeadlessApp app;
  Application.CreateForm(Form1);
  EXPECT_EQ(Form1->KeywordList->Count(), 2832);
}
