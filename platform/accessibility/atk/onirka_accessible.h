#pragma once

#include <atk/atk.h>

#include <cstdint>
#include <utility>

#include "platform/accessibility/accessible.h"

class TAtkObjectHost;

// The ATK objects. Each stands for an object of the accessible tree (a control, a message box
// or a piece of one), for an item of a list, or for the application itself; it holds no state
// of its own but asks its object every time, so nothing can go stale. Which ATK interfaces an
// object has depends on its role, so there is one GObject type per set of interfaces.
struct OnirkaAccessible {
  AtkObject parent;
  TAccessible* accessible;  // null for the application, and once the object is gone
  int item;                 // >= 0: this is item `item` of the list `accessible`
};
struct OnirkaAccessibleClass {
  AtkObjectClass parent;
};
struct OnirkaText {
  OnirkaAccessible parent;
};
struct OnirkaTextClass {
  OnirkaAccessibleClass parent;
};
struct OnirkaList {
  OnirkaAccessible parent;
};
struct OnirkaListClass {
  OnirkaAccessibleClass parent;
};
struct OnirkaTable {
  OnirkaList parent;
};
struct OnirkaTableClass {
  OnirkaListClass parent;
};
struct OnirkaButton {
  OnirkaAccessible parent;
};
struct OnirkaButtonClass {
  OnirkaAccessibleClass parent;
};
struct OnirkaFrame {
  OnirkaAccessible parent;
};
struct OnirkaFrameClass {
  OnirkaAccessibleClass parent;
};

GType onirka_accessible_get_type();  // AtkComponent
GType onirka_text_get_type();        // and AtkText
GType onirka_list_get_type();        // and AtkSelection
GType onirka_table_get_type();       // and AtkTable: a list of one column
GType onirka_button_get_type();      // and AtkAction
GType onirka_frame_get_type();       // and AtkWindow

inline OnirkaAccessible* Self(gpointer object) {
  return reinterpret_cast<OnirkaAccessible*>(object);
}

// The bridge the objects ask for their children and hand their clients' requests to; null
// while there is none, when they answer as if they had nothing.
void SetAtkObjectHost(TAtkObjectHost* host);

// Our states and the ATK states they stand for; one of ours may be two of ATK's.
inline constexpr std::pair<uint32_t, AtkStateType> kAtkStates[] = {
    {asEnabled, ATK_STATE_ENABLED},        {asEnabled, ATK_STATE_SENSITIVE},
    {asFocusable, ATK_STATE_FOCUSABLE},    {asFocused, ATK_STATE_FOCUSED},
    {asVisible, ATK_STATE_VISIBLE},        {asShowing, ATK_STATE_SHOWING},
    {asSelectable, ATK_STATE_SELECTABLE},  {asSelected, ATK_STATE_SELECTED},
    {asEditable, ATK_STATE_EDITABLE},      {asReadOnly, ATK_STATE_READ_ONLY},
    {asSingleLine, ATK_STATE_SINGLE_LINE}, {asMultiLine, ATK_STATE_MULTI_LINE},
    {asActive, ATK_STATE_ACTIVE},          {asManagesDescendants, ATK_STATE_MANAGES_DESCENDANTS},
};
