// The error box must show any message it is given: however long, however many lines, on however
// small a screen, without a failure of its own. The whole message is kept for the record even
// where the box shows only part of it.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/application.h"
#include "tests/test_support.h"

namespace {

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

struct BoxCase {
  const char* name;
  std::string message;
  TPoint screen;
};

void PrintTo(const BoxCase& c, std::ostream* out) {
  *out << c.name;
}

class ErrorBox : public testing::TestWithParam<BoxCase> {};

}  // namespace

TEST_P(ErrorBox, FitsTheScreenAndRaisesNothing) {
  const BoxCase& c = GetParam();
  THeadlessApp app;
  app.Backend().SetScreenSize(c.screen);
  EXPECT_NO_THROW(Application.ShowException(c.message));
  ASSERT_EQ(app.Backend().Dialogs().size(), 1u);
  const auto& box = app.Backend().Dialogs()[0];
  EXPECT_EQ(box.text, TApplication::MessageText(c.message));
  EXPECT_GT(box.width, 0);
  EXPECT_GT(box.height, 0);
  EXPECT_LE(box.width, std::max(c.screen.X, 200));
  EXPECT_LE(box.height, c.screen.Y);
}

INSTANTIATE_TEST_SUITE_P(
    Message, ErrorBox,
    testing::Values(
        BoxCase{"Short", "Resource OP not found", {1024, 768}},
        // A temporary directory of thousands of characters: one word, no blank to break at.
        BoxCase{"LongPath",
                "Cannot create file /" + std::string(6000, 'd') + "//indata.tmp",
                {1024, 768}},
        BoxCase{"ManyLines", Lines(5000), {1024, 768}},
        BoxCase{"LongWordsAndLinesOnASmallScreen",
                Lines(200) + std::string(3000, 'x') + " " + std::string(3000, 'y'),
                {320, 240}}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });
