/*
 * Looks up SDL's mouse buttons in one table that pairs each with the program's button and its held
 * flag, so a new row serves both functions.
 */
#include "platform/backend/sdl/mouse_buttons.h"

#include <SDL.h>

namespace {

struct TButtonMapping {
  Uint8 sdl;
  TMouseButton button;
  TShiftFlag held;
};

constexpr TButtonMapping kButtons[] = {
    {SDL_BUTTON_LEFT, mbLeft, ssLeft},
    {SDL_BUTTON_MIDDLE, mbMiddle, ssMiddle},
    {SDL_BUTTON_RIGHT, mbRight, ssRight},
};

}  // namespace

std::optional<TMouseButton> MouseButtonOf(uint8_t sdlButton) {
  for (const TButtonMapping& m : kButtons) {
    if (m.sdl == sdlButton) return m.button;
  }
  return std::nullopt;
}

TShiftState HeldButtonsOf(uint32_t sdlState) {
  TShiftState shift = 0;
  for (const TButtonMapping& m : kButtons) {
    // SDL_BUTTON turns a number into its bit: button 3 is tested as 1 << 2.
    if (sdlState & SDL_BUTTON(m.sdl)) shift |= m.held;
  }
  return shift;
}
