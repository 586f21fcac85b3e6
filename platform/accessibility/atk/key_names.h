#pragma once

#include <cstdint>

// What the window system calls a key, for screen readers that match their commands against it.
// Apart from the bridge so that Xlib's macros stay out of code that names its own None.

// The key code that types a keysym on this display's keyboard map (0 when none or no display).
uint16_t KeycodeOfKeysym(uint32_t keysym);
// "Return", "space", "a"; nullptr for a keysym without a name.
const char* KeysymName(uint32_t keysym);
// The X modifier mask of a TShiftState: Shift, Control, Mod1 (Alt).
unsigned XModifierState(uint32_t shift);
