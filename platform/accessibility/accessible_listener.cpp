/*
 * Keeps the list of listeners and passes each notification to them in the order they were added.
 * The list holds bare pointers it does not own and has no lock, so callers must keep to one thread
 * and remove a listener before it dies.
 */
#include "platform/accessibility/accessible_listener.h"

#include <algorithm>
#include <vector>

namespace {
// Built at the first call, so a listener may be added even during static initialisation.
std::vector<TAccessibleListener*>& Listeners() {
  static std::vector<TAccessibleListener*> listeners;
  return listeners;
}
}  // namespace

void AddAccessibleListener(TAccessibleListener* listener) {
  // Duplicates are not checked: a listener added twice hears everything twice, and one removal
  // drops both entries.
  Listeners().push_back(listener);
}

void RemoveAccessibleListener(TAccessibleListener* listener) {
  std::erase(Listeners(), listener);
}

bool AccessibleListening() {
  return !Listeners().empty();
}

void NotifyAccessible(TAccessible* object, TAccessibleEvent event) {
  if (Listeners().empty()) return;
  // Walks a copy, as a listener may add or remove listeners while it is called. One removed
  // meanwhile is still called in this round.
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleChanged(object, event);
}

bool NotifyAccessibleKey(const TAccessibleKey& key) {
  if (Listeners().empty()) return false;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  bool consumed = false;
  // No short circuit: every listener hears the key, even after one has consumed it.
  for (TAccessibleListener* listener : listeners) consumed |= listener->AccessibleKey(key);
  return consumed;
}

void NotifyAccessibleBox(TAccessible* box, bool shown) {
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleBox(box, shown);
}

void NotifyAccessibleAnnouncement(const std::string& text) {
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleAnnouncement(text);
}

void NotifyAccessibleDestroyed(TAccessible* object) {
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleDestroyed(object);
}
