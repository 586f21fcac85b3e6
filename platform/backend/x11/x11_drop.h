#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

// An XDND (version 5) drop target for text.
class TX11Drop {
 public:
  TX11Drop(Display* display, ::Window requestor);
  void Accept(::Window window);
  bool HandleEvent(const XEvent& event, std::optional<std::string>& dropped, ::Window& target);
};
