// Which mouse buttons reach the program. A side button once arrived as a left click and closed
// the program through "X"; only left, middle and right may pass.

#include "platform/backend/sdl/mouse_buttons.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ButtonCase {
  const char* what;
  uint8_t sdlButton;  // SDL's own number for it
  std::optional<TMouseButton> button;
  TShiftState held;  // what the button's bit in a button state stands for
};

const ButtonCase kButtonCases[] = {
    {"left", 1, mbLeft, ssLeft},
    {"middle", 2, mbMiddle, ssMiddle},
    {"right", 3, mbRight, ssRight},
    {"side button back (X button 8)", 4, std::nullopt, 0},
    {"side button forward (X button 9)", 5, std::nullopt, 0},
    {"a tenth X button", 6, std::nullopt, 0},
    {"none", 0, std::nullopt, 0},
    {"the highest number", 255, std::nullopt, 0},
};

}  // namespace

TEST(MouseButtons, OnlyLeftMiddleAndRightReachTheProgram) {
  for (const ButtonCase& c : kButtonCases) {
    EXPECT_EQ(MouseButtonOf(c.sdlButton), c.button) << c.what;
    if (c.sdlButton >= 1 && c.sdlButton <= 32) {
      EXPECT_EQ(HeldButtonsOf(1u << (c.sdlButton - 1)), c.held) << c.what;
    }
  }
  EXPECT_EQ(HeldButtonsOf(0xFFFFFFFFu), ssLeft | ssMiddle | ssRight)
      << "side buttons held with the others add nothing";
}
