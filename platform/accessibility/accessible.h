#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/geometry.h"

class TControl;
class TMessageBox;

// What assistive technology (a screen reader) is told about the window, in words of its own:
// roles, states, events, keys, and the listeners that pass them on (the desktop's accessibility
// bus, or a test). It knows nothing of any bus, nor of the controls: the tree of controls that
// speaks these words is the user interface's (platform/ui/accessible_tree.h).

enum class TAccessibleRole {
  None,  // not in the tree itself: its children stand in its place (panels, the picture)
  Frame,
  Entry,
  List,
  ListItem,
  Text,
  PushButton,
  Label,
  PopupMenu,
  MenuItem,
  Separator,
};

enum TAccessibleState : uint32_t {
  asEnabled = 1u << 0,
  asFocusable = 1u << 1,
  asFocused = 1u << 2,
  asVisible = 1u << 3,
  asShowing = 1u << 4,
  asSelectable = 1u << 5,
  asSelected = 1u << 6,
  asEditable = 1u << 7,
  asReadOnly = 1u << 8,
  asSingleLine = 1u << 9,
  asMultiLine = 1u << 10,
  asActive = 1u << 11,
  // Its children are too many to watch one by one: what is selected is told as it changes.
  asManagesDescendants = 1u << 12,
};

enum class TAccessibleEvent {
  FocusChanged,   // the control took the focus or lost it
  ActiveChanged,  // a form's window was activated or deactivated
  // Found by comparing what a control shows with what it showed:
  TextChanged,       // its text (AccessibleText) is different
  CaretMoved,        // its caret moved
  SelectionChanged,  // a list's selected item is another one
  ItemsChanged,      // a list's items are different
  StatesChanged,     // shown, hidden, enabled or disabled
  NameChanged,
  TextSelectionChanged,  // an edit's selected text is another one
  PopupOpened,           // a popup menu opened over its window
  PopupClosed,
  // A window's controls came out all at once after a pause (a splash): it is told of again as
  // if it had just been activated, and then where the focus is.
  Revealed,
};

// A key pressed or released, as assistive technology hears it before the window does.
struct TAccessibleKey {
  bool press = true;
  uint32_t keysym = 0;   // the X keysym, as the backend read it off the keyboard
  std::string name;      // the window system's name of the keysym ("Return"); may be empty
  uint16_t keycode = 0;  // the keyboard's code of the key itself, 0 where unknown
  uint16_t key = 0;      // the virtual key
  uint32_t shift = 0;    // TShiftState
  std::string text;      // what the key types (cp1250), empty for keys that type nothing
  uint64_t timeMs = 0;
};

class TAccessibleListener {
 public:
  virtual ~TAccessibleListener() = default;
  virtual void AccessibleChanged(TControl* control, TAccessibleEvent event) = 0;
  // The control is going away: forget it.
  virtual void AccessibleDestroyed(TControl* control) = 0;
  // A key, before any window sees it; true stops it there.
  virtual bool AccessibleKey(const TAccessibleKey&) { return false; }
  // A message box, a window of its own outside the forms, was shown or is closing.
  virtual void AccessibleBox(TMessageBox*, bool) {}
  // Something for a screen reader to say now, where the focus is (cp1250): the program's own
  // news, which no change of a control says.
  virtual void AccessibleAnnouncement(const std::string&) {}
};

void AddAccessibleListener(TAccessibleListener* listener);
void RemoveAccessibleListener(TAccessibleListener* listener);
// Called by the controls; costs nothing while nobody listens.
void NotifyAccessible(TControl* control, TAccessibleEvent event);
void NotifyAccessibleDestroyed(TControl* control);
bool AccessibleListening();
// Hands a key event to the listeners; true when one of them consumed it.
bool NotifyAccessibleKey(const TAccessibleKey& key);
void NotifyAccessibleBox(TMessageBox* box, bool shown);
void NotifyAccessibleAnnouncement(const std::string& text);
// A snapshot of a form's tree, as a screen reader would walk it. Texts are UTF-8.
struct TAccessibleNode {
  TAccessibleRole role = TAccessibleRole::None;
  std::string name;
  std::string text;
  uint32_t states = 0;
  TRect extents;
  std::vector<TAccessibleNode> children;
  const TAccessibleNode* Find(TAccessibleRole role, const std::string& name) const;
};
const char* AccessibleRoleName(TAccessibleRole role);
