#pragma once

#include <X11/Xlib.h>

#include <string>

// CLIPBOARD and PRIMARY, both ways. Text on this side is UTF-8.
class TX11Selections {
 public:
  TX11Selections(Display* display, ::Window requestor);
  void Own(Atom selection, std::string utf8, Time time);
  std::string Read(Atom selection, int timeoutMs);
  bool OffersText(Atom selection, int timeoutMs);
  bool HandleEvent(const XEvent& event);
  void HandOver();
};
