#pragma once

#include <string>

#include "platform/accessibility/accessible.h"

// Who hears what changes for a screen reader (the desktop's accessibility bus, or a test), and
// the calls that tell them.
class TAccessibleListener {
 public:
  virtual ~TAccessibleListener() = default;
  virtual void AccessibleChanged(TAccessible* object, TAccessibleEvent event) = 0;
  // The object is going away: forget it.
  virtual void AccessibleDestroyed(TAccessible* object) = 0;
  // A key, before any window sees it; true stops it there.
  virtual bool AccessibleKey(const TAccessibleKey&) { return false; }
  // A message box, a window of its own outside the forms, was shown or is closing; closing,
  // it and its pieces are gone once this returns.
  virtual void AccessibleBox(TAccessible*, bool) {}
  // Something for a screen reader to say now, where the focus is (cp1250): the program's own
  // news, which no change of a control says.
  virtual void AccessibleAnnouncement(const std::string&) {}
};

void AddAccessibleListener(TAccessibleListener* listener);
void RemoveAccessibleListener(TAccessibleListener* listener);
// Called by the controls; costs nothing while nobody listens.
void NotifyAccessible(TAccessible* object, TAccessibleEvent event);
void NotifyAccessibleDestroyed(TAccessible* object);
bool AccessibleListening();
// Hands a key event to the listeners; true when one of them consumed it.
bool NotifyAccessibleKey(const TAccessibleKey& key);
void NotifyAccessibleBox(TAccessible* box, bool shown);
void NotifyAccessibleAnnouncement(const std::string& text);
