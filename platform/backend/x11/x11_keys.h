#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <set>

#include "platform/backend/x11/virtual_keys.h"
#include "platform/ui/backend.h"

// Key presses and releases into the program's events, with text through the window's input
// context (dead keys, Compose, an XIM server) or, where it has none, the keyboard map: one per
// connection.
class TX11KeyInput {
 public:
  // Queues what one key event means. `context` may be null.
  void Translate(XKeyEvent& event, XIC context, uint32_t windowId, std::deque<TInputEvent>& out);
  // A key went down while the event was taken by the input method: its release is still ours.
  void NotePressed(const XKeyEvent& event) { pressed_.insert(event.keycode); }
  // The focus went away: releases of keys pressed elsewhere are not ours to report.
  void Forget() { pressed_.clear(); }

 private:
  std::set<unsigned int> pressed_;  // key codes whose press we saw
};

TShiftState ShiftOfState(unsigned int state);
