#include "platform/backend/x11/x11_selections.h"

TX11Selections::TX11Selections(Display*, ::Window) {}
void TX11Selections::Own(Atom, std::string, Time) {}
std::string TX11Selections::Read(Atom, int) {
  return {};
}
bool TX11Selections::OffersText(Atom, int) {
  return true;
}
bool TX11Selections::HandleEvent(const XEvent&) {
  return false;
}
void TX11Selections::HandOver() {}
