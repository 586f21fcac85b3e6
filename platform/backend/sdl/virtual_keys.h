#pragma once

#include <cstdint>

// The platform's virtual-key code for a key SDL reports: letters, digits and function keys by
// where they sit on the keyboard (the scancode), whatever the layout makes of them, and the other
// keys by what they are (the keycode). SDL's own ASCII values never pass through: "," is no
// virtual key. 0 for a key the platform has no code for.
uint16_t VirtualKeyOf(int scancode, int32_t keycode);
