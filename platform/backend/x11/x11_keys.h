#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <set>

#include "platform/backend/x11/virtual_keys.h"
#include "platform/ui/backend.h"

// Key presses and releases into the program's events, with text through the input method
// (dead keys, Compose, an XIM server): one per connection, an input context per window.
class TX11KeyInput {
 public:
  explicit TX11KeyInput(Display* display) : display_(display) {}
  ~TX11KeyInput();
  TX11KeyInput(const TX11KeyInput&) = delete;
  TX11KeyInput& operator=(const TX11KeyInput&) = delete;

  // Opens the input method. Reading the locale's Compose table costs more than the whole first
  // frame, so this waits until that frame is up; until then text comes from the keyboard map.
  void Open();
  bool Opened() const { return opened_; }
  // The context for a window, or null where no input method opened (text then comes from the
  // keyboard map alone). `filterMask` receives the events the method wants to see.
  XIC CreateContext(::Window window, long& filterMask);
  // Queues what one key event means. `context` may be null.
  void Translate(XKeyEvent& event, XIC context, uint32_t windowId, std::deque<TInputEvent>& out);
  // A key went down while the event was taken by the input method: its release is still ours.
  void NotePressed(const XKeyEvent& event) { pressed_.insert(event.keycode); }
  // The focus went away: releases of keys pressed elsewhere are not ours to report.
  void Forget() { pressed_.clear(); }

 private:
  Display* display_;
  bool opened_ = false;
  XIM method_ = nullptr;
  std::set<unsigned int> pressed_;  // key codes whose press we saw
};

TShiftState ShiftOfState(unsigned int state);
