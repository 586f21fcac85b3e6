#pragma once

#include <cstdint>
#include <optional>

#include "platform/ui/events.h"

// The program knows three mouse buttons. SDL numbers them 1 left, 2 middle, 3 right, and reports
// the X server's buttons 8 and 9 (a mouse's side buttons) as 4 and 5, with any further ones past
// them; those do nothing here rather than pass for a left click.
std::optional<TMouseButton> MouseButtonOf(uint8_t sdlButton);
// The held buttons of an SDL button state, as shift-state flags.
TShiftState HeldButtonsOf(uint32_t sdlState);
