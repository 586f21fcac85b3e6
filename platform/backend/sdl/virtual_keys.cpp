#include "platform/backend/sdl/virtual_keys.h"

#include <SDL.h>

#include <cstddef>

#include "platform/ui/events.h"

namespace {

// Codes the rest of the program has no use for, named here for the table.
constexpr uint16_t kPause = 19, kCapital = 20, kNumpad0 = 0x60, kNumpad1 = 0x61, kF1 = 112;
// The punctuation keys, named by what they carry on a US keyboard.
constexpr uint16_t kSemicolon = 0xBA, kEquals = 0xBB, kComma = 0xBC, kMinus = 0xBD, kPeriod = 0xBE,
                   kSlash = 0xBF, kBackquote = 0xC0, kLeftBracket = 0xDB, kBackslash = 0xDC,
                   kRightBracket = 0xDD, kQuote = 0xDE;

// A run of keys whose scancodes and virtual keys both count up together.
struct TScancodeRun {
  SDL_Scancode first;
  SDL_Scancode last;
  uint16_t firstKey;
};

struct TNamedKey {
  SDL_Keycode keycode;
  uint16_t key;
};

// Looked at first: these keys keep their codes under every layout.
constexpr TScancodeRun kByPlace[] = {
    {SDL_SCANCODE_A, SDL_SCANCODE_Z, 'A'},
    {SDL_SCANCODE_1, SDL_SCANCODE_9, '1'},
    {SDL_SCANCODE_0, SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_F1, SDL_SCANCODE_F12, kF1},
};

constexpr TNamedKey kByName[] = {
    {SDLK_BACKSPACE, VK::Back},   {SDLK_TAB, VK::Tab},
    {SDLK_RETURN, VK::Return},    {SDLK_KP_ENTER, VK::Return},
    {SDLK_LSHIFT, VK::Shift},     {SDLK_RSHIFT, VK::Shift},
    {SDLK_LCTRL, VK::Control},    {SDLK_RCTRL, VK::Control},
    {SDLK_LALT, VK::Menu},        {SDLK_RALT, VK::Menu},
    {SDLK_PAUSE, kPause},         {SDLK_CAPSLOCK, kCapital},
    {SDLK_ESCAPE, VK::Escape},    {SDLK_SPACE, VK::Space},
    {SDLK_PAGEUP, VK::Prior},     {SDLK_PAGEDOWN, VK::Next},
    {SDLK_END, VK::End},          {SDLK_HOME, VK::Home},
    {SDLK_LEFT, VK::Left},        {SDLK_UP, VK::Up},
    {SDLK_RIGHT, VK::Right},      {SDLK_DOWN, VK::Down},
    {SDLK_INSERT, VK::Insert},    {SDLK_DELETE, VK::Delete},
    {SDLK_SEMICOLON, kSemicolon}, {SDLK_EQUALS, kEquals},
    {SDLK_COMMA, kComma},         {SDLK_MINUS, kMinus},
    {SDLK_PERIOD, kPeriod},       {SDLK_SLASH, kSlash},
    {SDLK_BACKQUOTE, kBackquote}, {SDLK_LEFTBRACKET, kLeftBracket},
    {SDLK_BACKSLASH, kBackslash}, {SDLK_RIGHTBRACKET, kRightBracket},
    {SDLK_QUOTE, kQuote},
};

// Looked at last: the keypad's digits, which number-lock off turns into arrows and the like.
constexpr TScancodeRun kKeypad[] = {
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, kNumpad1},
    {SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_0, kNumpad0},
};

template <size_t N>
uint16_t FromRuns(const TScancodeRun (&runs)[N], int scancode) {
  for (const TScancodeRun& run : runs) {
    if (scancode >= run.first && scancode <= run.last) {
      return static_cast<uint16_t>(run.firstKey + (scancode - run.first));
    }
  }
  return 0;
}

}  // namespace

uint16_t VirtualKeyOf(int scancode, int32_t keycode) {
  if (const uint16_t key = FromRuns(kByPlace, scancode); key != 0) return key;
  for (const TNamedKey& named : kByName) {
    if (named.keycode == keycode) return named.key;
  }
  return FromRuns(kKeypad, scancode);
}
