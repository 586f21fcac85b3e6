#pragma once

#include <cstdint>
#include <string>

// The program's virtual key for a key event: `unshifted` is the key's first keysym (what the key
// is, whatever the modifiers), `typed` the keysym with the modifiers applied (which tells a
// keypad digit from its arrow). 0 for a key the program has no name for.
uint16_t VirtualKeyOfKeysym(unsigned long unshifted, unsigned long typed);
// Xlib's name of a keysym ("Return", "aogonek", "U20AC"); empty for none. Needs no connection.
std::string NameOfKeysym(unsigned long keysym);
// The character a keysym types, or 0 for one that types none (a dead key, a function key), as
// far as the program can hold it: Latin-1, the Unicode keysyms, and the older keysyms of the
// other characters of cp1250.
char32_t CharacterOfKeysym(unsigned long keysym);
// The keysym of a character, for a key that typed one without a keysym of its own (an input
// method's commit): Latin-1's are the characters themselves, the rest the Unicode keysyms.
unsigned long KeysymOfCharacter(char32_t character);
