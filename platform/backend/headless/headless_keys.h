#pragma once

#include <cstdint>
#include <string>

// The X keysym a real keyboard would have sent with a key that a test injects by its virtual
// key alone: what it types where it types a character, else the key itself, as the X backend
// reads it off the keyboard. 0 for a key no keyboard has a keysym for.
uint32_t HeadlessKeysym(uint16_t key, uint32_t shift, const std::string& text);
