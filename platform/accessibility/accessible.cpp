#include "platform/accessibility/accessible.h"

#include <algorithm>

namespace {
std::vector<TAccessibleListener*>& Listeners() {
  static std::vector<TAccessibleListener*> listeners;
  return listeners;
}
}  // namespace

void AddAccessibleListener(TAccessibleListener* listener) {
  Listeners().push_back(listener);
}

void RemoveAccessibleListener(TAccessibleListener* listener) {
  std::erase(Listeners(), listener);
}

bool AccessibleListening() {
  return !Listeners().empty();
}

void NotifyAccessible(TControl* control, TAccessibleEvent event) {
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleChanged(control, event);
}

bool NotifyAccessibleKey(const TAccessibleKey& key) {
  if (Listeners().empty()) return false;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  bool consumed = false;
  for (TAccessibleListener* listener : listeners) consumed |= listener->AccessibleKey(key);
  return consumed;
}

void NotifyAccessibleBox(TMessageBox* box, bool shown) {
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleBox(box, shown);
}

void NotifyAccessibleAnnouncement(const std::string& text) {
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleAnnouncement(text);
}

void NotifyAccessibleDestroyed(TControl* control) {
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleDestroyed(control);
}

const TAccessibleNode* TAccessibleNode::Find(TAccessibleRole wanted,
                                             const std::string& wantedName) const {
  if (role == wanted && name == wantedName) return this;
  for (const TAccessibleNode& child : children) {
    if (const TAccessibleNode* found = child.Find(wanted, wantedName)) return found;
  }
  return nullptr;
}

const char* AccessibleRoleName(TAccessibleRole role) {
  switch (role) {
    case TAccessibleRole::None:
      return "none";
    case TAccessibleRole::Frame:
      return "frame";
    case TAccessibleRole::Entry:
      return "entry";
    case TAccessibleRole::List:
      return "list";
    case TAccessibleRole::ListItem:
      return "list item";
    case TAccessibleRole::Text:
      return "text";
    case TAccessibleRole::PushButton:
      return "push button";
    case TAccessibleRole::Label:
      return "label";
    case TAccessibleRole::PopupMenu:
      return "popup menu";
    case TAccessibleRole::MenuItem:
      return "menu item";
    case TAccessibleRole::Separator:
      return "separator";
  }
  return "unknown";
}
