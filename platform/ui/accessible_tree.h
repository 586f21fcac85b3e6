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
// this walks them and tells the listeners what changed.

// A control says it may show something else (it is repainted, shown, hidden, enabled or
// disabled): it and the tree below it are compared at the next report. Costs nothing while
// nobody listens.
void AccessibleTouched(const TControl& control);
// Something that changes what every control's states say (the focus, the window's activation,
// its showing, a menu or a box over it): the next report compares the whole tree.
void AccessibleTouchedAll();
// Compares what the touched controls show with what they showed at the last report, and tells
// the listeners the differences, in tree order. The message loop calls it after every turn, so
// controls need not report each change of their text or selection themselves. The first report
// after a listener comes only takes note of the whole tree.
void ReportAccessibleChanges(const std::vector<TForm*>& forms);
// The control is going away: forgets it and tells the listeners.
void AccessibleControlGone(TControl* control);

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
