#include "platform/accessibility/atk/key_names.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "platform/ui/events.h"

// The keyboard map is read through a connection of its own, opened the first time a key is
// asked for: the window's connection belongs to the backend.
uint16_t KeycodeOfKeysym(uint32_t keysym) {
  static Display* display = [] {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && *name != '\0' ? XOpenDisplay(nullptr) : nullptr;
  }();
  if (display == nullptr || keysym == 0) return 0;
  return XKeysymToKeycode(display, keysym);
}

const char* KeysymName(uint32_t keysym) {
  return keysym != 0 ? XKeysymToString(keysym) : nullptr;
}

unsigned XModifierState(uint32_t shift) {
  unsigned state = 0;
  if (shift & ssShift) state |= ShiftMask;
  if (shift & ssCtrl) state |= ControlMask;
  if (shift & ssAlt) state |= Mod1Mask;
  return state;
}
