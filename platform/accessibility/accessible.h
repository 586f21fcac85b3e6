#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/geometry.h"

// What assistive technology (a screen reader) is told about the window, in words of its own:
// roles, states, events, keys and the objects it reads (the listeners that pass them on, to the
// desktop's accessibility bus or a test, are accessible_listener.h's). It knows nothing of any
// bus, nor of the controls:
// the user interface's controls and boxes are the objects (platform/ui/accessible_tree.h walks
// them).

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
  Alert,        // a message box, a window of its own over the forms
  Application,  // the top of the tree: the windows are its children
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

enum TAccessibleModifier : uint32_t {
  amShift = 1u << 0,
  amControl = 1u << 1,
  amAlt = 1u << 2,
};

// A key pressed or released, as assistive technology hears it before the window does.
struct TAccessibleKey {
  bool press = true;
  uint32_t keysym = 0;     // the X keysym, as the backend read it off the keyboard
  std::string name;        // the window system's name of the keysym ("Return"); may be empty
  uint16_t keycode = 0;    // the keyboard's code of the key itself, 0 where unknown
  uint32_t modifiers = 0;  // TAccessibleModifier: the modifiers held with it
  std::string text;        // what the key types (cp1250), empty for keys that type nothing
  uint64_t timeMs = 0;
};

// What a screen reader reads of one object: a window, a control in it, a message box or a
// piece of one. Texts are cp1250; places are on the screen. Everything is asked afresh each
// time, so a reader never holds what went stale. Requests (an action, the focus, a selection)
// are made on the loop's thread, between two turns of it.
class TAccessible {
 public:
  // An object that is not in the tree answers None, and its children take its place.
  virtual TAccessibleRole AccessibleRole() const = 0;
  virtual std::string AccessibleName() const = 0;
  virtual std::string AccessibleDescription() const { return {}; }
  virtual uint32_t AccessibleStates() const = 0;
  virtual TRect AccessibleExtents() const = 0;
  // Its children in the tree, in the order a keyboard user meets them; a list's items are not
  // among them (they are counted and asked for one by one).
  virtual std::vector<TAccessible*> AccessibleChildren() const { return {}; }
  // The object it belongs to in the tree; null at the top (a window).
  virtual TAccessible* AccessibleParent() const { return nullptr; }
  // The window it is in (a window answers itself); null while it is in none.
  virtual TAccessible* AccessibleWindow() const { return nullptr; }
  // In a window: the object in it that has the keyboard, or null.
  virtual TAccessible* AccessibleFocused() const { return nullptr; }

  // Its text, where it has one.
  virtual std::string AccessibleText() const { return {}; }
  // The caret's character offset in AccessibleText, or -1 without one.
  virtual int AccessibleCaret() const { return -1; }
  // The selected characters [first, second); equal when nothing is selected.
  virtual std::pair<int, int> AccessibleSelection() const { return {0, 0}; }
  // Moves the caret, or selects; false where it has no caret or the place is invalid.
  virtual bool AccessibleSetSelection(int, int) { return false; }
  // Where each line of AccessibleText starts, the lines being those shown on the screen.
  virtual std::vector<int> AccessibleLineStarts() { return {0}; }
  // Character `offset` on the screen; empty where it has no place.
  virtual TRect AccessibleCharExtents(int) { return {}; }

  // Does what a click does; false when it has no such action.
  virtual bool AccessibleAction() { return false; }
  // Whether it could take the keyboard now, and taking it.
  virtual bool AccessibleCanFocus() const { return false; }
  virtual void AccessibleFocus() {}

  // A list's (or a menu's) items, the rows a reader reads as the cells of a table of one
  // column.
  virtual int AccessibleItemCount() const { return 0; }
  virtual std::string AccessibleItem(int) const { return {}; }
  virtual TAccessibleRole AccessibleItemRole(int) const { return TAccessibleRole::ListItem; }
  virtual uint32_t AccessibleItemStates(int) const { return 0; }
  // Item `index` on the screen; empty while it is scrolled out of view.
  virtual TRect AccessibleItemExtents(int) const { return {}; }
  // The item under a point of the screen, or -1.
  virtual int AccessibleItemAtPoint(TPoint) const { return -1; }
  virtual int AccessibleSelectedItem() const { return -1; }
  virtual void AccessibleSelectItem(int) {}
  // Does what a click on the item does; false when it cannot act.
  virtual bool AccessibleItemAction(int) { return false; }

 protected:
  ~TAccessible() = default;
};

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
// The snapshot of the tree from `top` down. `items` limits how many items of a list are taken
// (all when negative).
TAccessibleNode DescribeAccessible(const TAccessible& top, int items = -1);
