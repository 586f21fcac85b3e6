// The error box must show any message it is given: however long, however many lines, on however
// small a screen, without a failure of its own. The whole message is kept for the record even
// where the box shows only part of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/word_wrap.h"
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
    [](const testing::TestParamInfo<BoxCase>& tested) { return std::string(tested.param.name); });

// On a screen of another resolution the box is the box at 96 pixels per inch, scaled: it grows by
// the same ratio as the main form, its message set in a font scaled alike. The message is the
// one a start without its temporary folder shows, one line long.
TEST(ErrorBox, ScalesWithTheScreensResolution) {
  const std::string message = "Cannot create file /tmp/no-such-directory/indata.tmp";
  auto box = [&](int ppi) {
    THeadlessApp app;
    app.Backend().SetPixelsPerInch(ppi);
    Application.ShowException(message);
    const auto& dialogs = app.Backend().Dialogs();
    return dialogs.empty() ? TPoint{} : TPoint{dialogs[0].width, dialogs[0].height};
  };
  const TPoint designed = box(96);
  ASSERT_GT(designed.X, 200) << "the message no longer sets the box's width";
  for (const int ppi : {72, 120, 144, 192}) {
    const TPoint scaled = box(ppi);
    const double ratio = ppi / 96.0;
    // The text's width comes from a hinted font, which rounds each glyph's advance, the more so
    // the smaller it is.
    EXPECT_NEAR(scaled.X, designed.X * ratio, designed.X * ratio * 0.05) << ppi;
    EXPECT_NEAR(scaled.Y, designed.Y * ratio, 2) << ppi;
  }
}

// The box wraps as the description pane does, but it shows a message, not a text as typed: runs
// of white space are one blank, none shows at a line's ends, and only LF breaks a line.
TEST(MessageWrap, CollapsesBlanksAndBreaksAtLfOnly) {
  using Lines = std::vector<std::string>;
  // 'W' three units wide, every other character one.
  auto advance = [](unsigned char ch) { return ch == 'W' ? 3 : 1; };
  struct Case {
    const char* text;
    int width;
    Lines lines;
  };
  const Case cases[] = {
      {"", 5, {""}},
      {"\n", 5, {""}},
      {"a\n", 5, {"a"}},
      {"a\n\nb", 5, {"a", "", "b"}},
      {"   ", 5, {""}},
      {"aaa bbb", 7, {"aaa bbb"}},
      {"aaa bbb", 6, {"aaa", "bbb"}},
      {"aaa bbb", 3, {"aaa", "bbb"}},
      {"  aaa   bbb  ", 7, {"aaa bbb"}},
      {"aa\tbb\vcc\fdd\r", 5, {"aa bb", "cc dd"}},
      {"a\r\nb", 5, {"a", "b"}},
      {"aaa bbb\nccc ddd", 4, {"aaa", "bbb", "ccc", "ddd"}},
      // A word longer than the line breaks where it stops fitting.
      {"abcdefgh", 3, {"abc", "def", "gh"}},
      {"ab abcdefgh", 4, {"ab", "abcd", "efgh"}},
      {"ab cdefgh ij", 4, {"ab", "cdef", "gh", "ij"}},
      {"WW a", 6, {"WW", "a"}},
      {"WWW", 7, {"WW", "W"}},
      // Narrower than one character: one character a line.
      {"W", 1, {"W"}},
      {"W a", 1, {"W", "a"}},
      {"abc", 0, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapMessage(c.text, c.width, advance), c.lines)
        << "\"" << c.text << "\" at " << c.width;
  }
}
