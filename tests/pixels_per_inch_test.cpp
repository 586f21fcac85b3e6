// The screen's resolution comes from a user setting: anything written there must give a form
// that can be built, scaled within reason, and never a failure.

#include "platform/ui/pixels_per_inch.h"

#include <gtest/gtest.h>

#include "app/main_form.h"
#include "platform/ui/application.h"
#include "tests/main_form_test.h"
#include "tests/test_support.h"

TEST(PixelsPerInch, SettingsAreReadAndKeptWithinReason) {
  struct Case {
    const char* setting;
    int ppi;
  };
  const Case cases[] = {
      {"96", 96},   {"144", 144},   {"192", 192}, {"120.6", 121}, {" 120 ", 120}, {"2265", 480},
      {"1e9", 480}, {"1e400", 96},  {"12", 48},   {"0", 96},      {"-192", 96},   {"", 96},
      {"dpi", 96},  {"150dpi", 96}, {"nan", 96},  {"inf", 96},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelsPerInchFromSetting(c.setting), c.ppi) << c.setting;
}

// The whole form built at what the backend reports, as start-up builds it.
TEST(PixelsPerInch, TheFormIsBuiltAtAnyReportedResolution) {
  struct Case {
    int reported;
    int width;  // of the scaled form
  };
  const Case cases[] = {{96, 384}, {192, 768}, {2265, 1920}, {1000000, 1920}, {1, 192}, {-5, 384}};
  for (const Case& c : cases) {
    THeadlessApp app;
    app.Backend().SetPixelsPerInch(c.reported);
    ResetProgramState();
    EXPECT_NO_THROW(Application.CreateForm(Form1)) << c.reported;
    ASSERT_NE(Form1, nullptr) << c.reported;
    EXPECT_EQ(Form1->Width(), c.width) << c.reported;
    EXPECT_TRUE(app.Backend().Dialogs().empty()) << c.reported;
  }
}
