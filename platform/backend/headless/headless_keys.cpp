#include "platform/backend/headless/headless_keys.h"

#include <utility>

#include "platform/core/cp1250.h"
#include "platform/ui/events.h"

namespace {

// What a single cp1250 character types names it: Latin-1 keysyms are the characters
// themselves, the rest are the Unicode keysyms.
uint32_t KeysymOfCharacter(const std::string& text) {
  if (text.size() != 1 || static_cast<unsigned char>(text[0]) <= ' ') return 0;
  const char32_t code = Cp1250ToUnicode(static_cast<unsigned char>(text[0]));
  if (code == 0) return 0;
  return code < 0x100 ? code : 0x01000000u | code;
}

uint32_t KeysymOfKey(uint16_t key, bool shifted) {
  if (key >= 'A' && key <= 'Z') return shifted ? key : key + ('a' - 'A');
  if (key >= '0' && key <= '9') return key;
  if (key >= VK::F1 && key <= VK::F12) return 0xFFBEu + (key - VK::F1);
  // The keypad's digits and operators: KP_0.., KP_Multiply, KP_Add, KP_Subtract, KP_Decimal,
  // KP_Divide (a screen reader's own commands live there).
  if (key >= 0x60 && key <= 0x69) return 0xFFB0u + (key - 0x60);
  if (key >= 0x6A && key <= 0x6F && key != 0x6C) return 0xFFAAu + (key - 0x6A);
  static constexpr std::pair<uint16_t, uint32_t> kKeys[] = {
      // The punctuation keys by what they carry on a US keyboard.
      {0xBA, ';'},           {0xBB, '='}, {0xBC, ','},  {0xBD, '-'},
      {0xBE, '.'},           {0xBF, '/'}, {0xC0, '`'},  {0xDB, '['},
      {0xDC, '\\'},          {0xDD, ']'}, {0xDE, '\''}, {VK::Back, 0xFF08},  // BackSpace
      {VK::Return, 0xFF0D},                                                  // Return
      {VK::Escape, 0xFF1B},                                                  // Escape
      {VK::Space, 0x20},                                                     // space
      {VK::Prior, 0xFF55},                                                   // Prior
      {VK::Next, 0xFF56},                                                    // Next
      {VK::End, 0xFF57},                                                     // End
      {VK::Home, 0xFF50},                                                    // Home
      {VK::Left, 0xFF51},                                                    // Left
      {VK::Up, 0xFF52},                                                      // Up
      {VK::Right, 0xFF53},                                                   // Right
      {VK::Down, 0xFF54},                                                    // Down
      {VK::Insert, 0xFF63},                                                  // Insert
      {VK::Delete, 0xFFFF},                                                  // Delete
      {VK::Apps, 0xFF67},                                                    // Menu
      {VK::Shift, 0xFFE1},                                                   // Shift_L
      {VK::Control, 0xFFE3},                                                 // Control_L
      {VK::Menu, 0xFFE9},                                                    // Alt_L
      {0x13, 0xFF13},                                                        // Pause
      {0x14, 0xFFE5},                                                        // Caps_Lock
      {0x5B, 0xFFEB},                                                        // Super_L
      {0x90, 0xFF7F},                                                        // Num_Lock
  };
  // Shift+Tab is its own keysym, as X's keyboard maps give it.
  if (key == VK::Tab) return shifted ? 0xFE20 : 0xFF09;  // ISO_Left_Tab, Tab
  for (const auto& [vk, keysym] : kKeys) {
    if (key == vk) return keysym;
  }
  return 0;
}

}  // namespace

uint32_t HeadlessKeysym(uint16_t key, uint32_t shift, const std::string& text) {
  if (const uint32_t typed = KeysymOfCharacter(text)) return typed;
  return KeysymOfKey(key, (shift & ssShift) != 0);
}
