#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/accessibility/accessible.h"
#include "platform/core/geometry.h"

class TControl;
class TForm;

// The controls as assistive technology sees them: a tree of those that mean something to a
// user, with their roles, names, states and places on the screen. Controls describe themselves;
// this walks them (what changed is the application's TAccessibleTracker's to find).

// The controls a container shows to assistive technology, in tab order first and then in the
// order they were placed: its own children, with a child that is not in the tree replaced by
// its children.
std::vector<TControl*> AccessibleChildren(const TControl& container);
// The tree node a control belongs to (itself, or its nearest ancestor in the tree).
TControl* AccessibleParent(const TControl& control);
uint32_t AccessibleStates(const TControl& control);
// The states of item `index` of a list.
uint32_t AccessibleItemStates(const TControl& list, int index);
// The control's rectangle on the screen.
TRect AccessibleExtents(const TControl& control);
// Item `index` of a list on the screen; empty while it is scrolled out of view.
TRect AccessibleItemExtents(const TControl& list, int index);
// Character `offset` of a control's text on the screen; empty where it has no place.
TRect AccessibleCharExtents(TControl& control, int offset);

// A snapshot of a form's tree, as a screen reader would walk it. Texts are UTF-8. `items` limits
// how many items of a list are taken (all when negative).
TAccessibleNode DescribeAccessible(const TForm& form, int items = -1);
