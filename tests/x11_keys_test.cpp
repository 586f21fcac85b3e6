// Keysyms into the program's virtual keys, and the keysyms' names. What a real keyboard and input
// method send is tested on a real server (tests/window/keyboard_test.sh); these are the tables.

// The publishing keysyms (typographic quotes and dashes) are left out unless asked for.
#define XK_PUBLISHING
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/backend/x11/virtual_keys.h"
#include "platform/backend/x11/x11_input_method.h"
#include "platform/ui/events.h"

namespace {

struct TKeyCase {
  unsigned long unshifted;
  unsigned long typed;
  uint16_t key;
};

const TKeyCase kKeys[] = {
    // Letters and digits by what the key is, whatever the modifiers made of it.
    {XK_a, XK_a, 'A'},
    {XK_a, XK_A, 'A'},
    {XK_z, XK_Z, 'Z'},
    {XK_a, XK_aogonek, 'A'},  // AltGr+A on a Polish layout
    {XK_s, XK_sacute, 'S'},
    {XK_0, XK_parenright, '0'},
    {XK_9, XK_9, '9'},
    // The keys the program and its controls look at.
    {XK_Return, XK_Return, VK::Return},
    {XK_KP_Enter, XK_KP_Enter, VK::Return},
    {XK_BackSpace, XK_BackSpace, VK::Back},
    {XK_Tab, XK_ISO_Left_Tab, VK::Tab},
    {XK_Escape, XK_Escape, VK::Escape},
    {XK_space, XK_space, VK::Space},
    {XK_Left, XK_Left, VK::Left},
    {XK_Up, XK_Up, VK::Up},
    {XK_Right, XK_Right, VK::Right},
    {XK_Down, XK_Down, VK::Down},
    {XK_Prior, XK_Prior, VK::Prior},
    {XK_Next, XK_Next, VK::Next},
    {XK_Home, XK_Home, VK::Home},
    {XK_End, XK_End, VK::End},
    {XK_Delete, XK_Delete, VK::Delete},
    {XK_Insert, XK_Insert, VK::Insert},
    {XK_Shift_L, XK_Shift_L, VK::Shift},
    {XK_Control_R, XK_Control_R, VK::Control},
    {XK_Alt_L, XK_Alt_L, VK::Menu},
    {XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, VK::Menu},  // AltGr
    {XK_F4, XK_F4, VK::F4},
    {XK_F10, XK_F10, VK::F10},
    // The keypad: a digit with number lock on, the key it doubles for with it off.
    {XK_KP_End, XK_KP_1, 0x61},
    {XK_KP_End, XK_KP_End, VK::End},
    {XK_KP_Insert, XK_KP_0, 0x60},
    {XK_KP_Left, XK_KP_Left, VK::Left},
    {XK_KP_Delete, XK_KP_Delete, VK::Delete},
    // Punctuation by its US place.
    {XK_minus, XK_underscore, 0xBD},
    {XK_comma, XK_less, 0xBC},
    // Keys with no name still come through, as 0.
    {0, 0, 0},
    {XK_eacute, XK_eacute, 0},
};

TEST(X11Keys, VirtualKeyTable) {
  for (const TKeyCase& c : kKeys) {
    EXPECT_EQ(VirtualKeyOfKeysym(c.unshifted, c.typed), c.key)
        << std::hex << "unshifted 0x" << c.unshifted << " typed 0x" << c.typed;
  }
}

// Screen readers match keys by these names. A Unicode keysym without a name of its own is named
// in memory Xlib makes for each call, one with a name is not: the sanitizer build sees the one
// go back and the other left alone.
TEST(X11Keys, KeysymNames) {
  const std::pair<unsigned long, const char*> names[] = {
      {XK_Return, "Return"},
      {XK_space, "space"},
      {XK_a, "a"},
      {XK_aogonek, "aogonek"},
      {XK_KP_Insert, "KP_Insert"},
      {XK_Caps_Lock, "Caps_Lock"},
      {0x010020AC, "U20AC"},
      {0x0101F600, "U0001F600"},
      {0, ""},
      {0x7FFFFFFF, ""},
      {0x01000587, "Armenian_ligature_ew"},  // a Unicode keysym with a name in Xlib's own table
  };
  for (const auto& [keysym, name] : names) {
    EXPECT_EQ(NameOfKeysym(keysym), name) << std::hex << "0x" << keysym;
  }
}

// Without an input method the keysym is all there is to a key's text: Polish letters from AltGr
// come as Latin-2 keysyms, other layouts send Unicode ones.
TEST(X11Keys, CharactersOfKeysyms) {
  const std::pair<unsigned long, char32_t> characters[] = {
      {XK_a, U'a'},
      {XK_space, U' '},
      {XK_asciitilde, U'~'},
      {XK_aogonek, U'ą'},
      {XK_Zabovedot, U'Ż'},
      {XK_zacute, U'ź'},
      {XK_lstroke, U'ł'},
      {XK_oacute, U'ó'},  // Latin-1
      {XK_EuroSign, U'€'},
      {XK_doublelowquotemark, U'„'},
      {XK_emdash, U'—'},
      {0x01000119, U'ę'},  // a Unicode keysym
      {0x0100263A, U'☺'},  // cp1250 drops it later, at the edge
      // Keys that type nothing.
      {XK_dead_acute, 0},
      {XK_Return, 0},
      {XK_BackSpace, 0},
      {XK_F1, 0},
      {XK_KP_1, 0},
      {XK_ISO_Level3_Shift, 0},
      {0x7F, 0},
      {0, 0},
  };
  for (const auto& [keysym, character] : characters) {
    EXPECT_EQ(CharacterOfKeysym(keysym), character) << std::hex << "0x" << keysym;
  }
}

// A key that typed a character without a keysym of its own is named by the character, so that a
// screen reader still hears it; the characters' keysyms read back as the characters.
TEST(X11Keys, KeysymsOfTypedCharacters) {
  const std::pair<char32_t, unsigned long> keysyms[] = {
      {U'a', XK_a},       {U'~', XK_asciitilde},
      {U'ó', XK_oacute},               // Latin-1 is its own keysym
      {U'ą', 0x01000105},              // the rest are Unicode keysyms
      {U'€', 0x010020AC}, {U'\r', 0},  // control characters name no key
      {0x7F, 0},          {0x85, 0},
      {0x110000, 0},  // no character at all
  };
  for (const auto& [character, keysym] : keysyms) {
    EXPECT_EQ(KeysymOfCharacter(character), keysym)
        << std::hex << "U+" << static_cast<uint32_t>(character);
    if (keysym != 0) {
      EXPECT_EQ(CharacterOfKeysym(keysym), character);
    }
  }
}

// Which servers XOpenIM would wait for, and so which must answer first: Xlib's own reading of the
// modifiers and of the server list.
TEST(X11InputMethod, ServersAsked) {
  EXPECT_EQ(MethodNameOfModifiers("@im=ibus"), "ibus");
  EXPECT_EQ(MethodNameOfModifiers("@im=uim@other=1"), "uim");
  EXPECT_EQ(MethodNameOfModifiers("@other=1@im=fcitx"), "fcitx");
  EXPECT_EQ(MethodNameOfModifiers("@other=1"), "");
  EXPECT_EQ(MethodNameOfModifiers(""), "");
  struct TCase {
    const char* method;
    const char* selection;
    bool asked;
  };
  const TCase cases[] = {
      {"ibus", "@server=ibus", true},
      {"ibus", "@server=uim", false},
      {"ibus", "@server=ibusx", false},
      {"ibus", "@server=uim,ibus", true},  // one server under several names
      {"uim", "@server=uim,ibus", true},
      {"ib", "@server=uim,ibus", false},
      {"ibus", "ibus", false},
      {"", "@server=anything", true},  // no name: every server listed
      {"", "odd", true},
      {"none", "@server=none", false},  // the built-in method asks no one
      {"local", "@server=local", false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MethodAsksServer(c.method, c.selection), c.asked)
        << "method " << c.method << ", selection " << c.selection;
  }
}

}  // namespace
