// Which virtual key the program is told for a key SDL reports. Letters and digits must not follow
// the layout (a shortcut stays on its key), and SDL's ASCII values must never leak through.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/backend/sdl/virtual_keys.h"
#include "platform/ui/events.h"

namespace {

// Runs a table of key reports through VirtualKeyOf and compares each result with the code the
// table expects. A row pairs a physical position (scancode) with the symbol the layout gives it
// (keycode), since neither is enough alone for every row. The rows share no state, so their order
// does not matter and a new case is just one more row.
struct KeyCase {
  // Printed when the row fails; without it a mismatch would show only two numbers.
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  // 0 means that no virtual key is expected, as in the last two rows.
  uint16_t key;
};

// Some rows set the two inputs against each other. Scancode A with keycode q must still give 'A',
// so the position decides for letters; keypad 1 must give 0x61 with SDLK_KP_1 but VK::End with
// SDLK_END, so there the keycode decides. SDL numbers 0 right after 9, on the main row and on the
// keypad, so plain offset arithmetic from 1 would turn 0 into '1' + 9, which is ':', or into 0x61
// + 9 = 0x6A instead of 0x60.
const KeyCase kKeyCases[] = {
    {"A", SDL_SCANCODE_A, SDLK_a, 'A'},
    {"Z", SDL_SCANCODE_Z, SDLK_z, 'Z'},
    {"the A key under a layout that puts Q there", SDL_SCANCODE_A, SDLK_q, 'A'},
    {"a Polish letter on the L key (AltGr gives it as text)", SDL_SCANCODE_L, SDLK_l, 'L'},
    {"1", SDL_SCANCODE_1, SDLK_1, '1'},
    {"9", SDL_SCANCODE_9, SDLK_9, '9'},
    {"0 after 9, as the keyboard has it", SDL_SCANCODE_0, SDLK_0, '0'},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, 112},
    {"F4", SDL_SCANCODE_F4, SDLK_F4, VK::F4},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, 123},
    {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, VK::Return},
    {"the keypad's Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK::Return},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, VK::Back},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, VK::Tab},
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK::Escape},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, VK::Space},
    {"right Shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK::Shift},
    {"left Ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, VK::Control},
    {"AltGr", SDL_SCANCODE_RALT, SDLK_RALT, VK::Menu},
    {"Page Up", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, VK::Prior},
    {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, VK::Next},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, VK::Home},
    {"End", SDL_SCANCODE_END, SDLK_END, VK::End},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, VK::Left},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, VK::Up},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, VK::Right},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, VK::Down},
    {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, VK::Insert},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, VK::Delete},
    {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 19},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 20},
    {"comma, which is no ASCII ','", SDL_SCANCODE_COMMA, SDLK_COMMA, 0xBC},
    {"semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0xBA},
    {"equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, 0xBB},
    {"minus", SDL_SCANCODE_MINUS, SDLK_MINUS, 0xBD},
    {"period", SDL_SCANCODE_PERIOD, SDLK_PERIOD, 0xBE},
    {"slash", SDL_SCANCODE_SLASH, SDLK_SLASH, 0xBF},
    {"backquote", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0xC0},
    {"left bracket", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0xDB},
    {"backslash", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 0xDC},
    {"right bracket", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 0xDD},
    {"quote", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0xDE},
    {"keypad 1", SDL_SCANCODE_KP_1, SDLK_KP_1, 0x61},
    {"keypad 9", SDL_SCANCODE_KP_9, SDLK_KP_9, 0x69},
    {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, 0x60},
    {"keypad 1 with number lock off is End", SDL_SCANCODE_KP_1, SDLK_END, VK::End},
    {"a key the program has no code for", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, 0},
    {"nothing", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, 0},
};

TEST(SdlKeys, EachKeyGetsItsVirtualKey) {
  for (const KeyCase& c : kKeyCases) {
    // EXPECT rather than ASSERT, so one wrong key does not hide the rows after it.
    EXPECT_EQ(VirtualKeyOf(c.scancode, c.keycode), c.key) << c.what;
  }
}

}  // namespace
