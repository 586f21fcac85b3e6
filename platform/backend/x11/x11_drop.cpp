#include "platform/backend/x11/x11_drop.h"

TX11Drop::TX11Drop(Display*, ::Window) {}
void TX11Drop::Accept(::Window) {}
bool TX11Drop::HandleEvent(const XEvent&, std::optional<std::string>&, ::Window&) {
  return false;
}
