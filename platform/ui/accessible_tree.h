#pragma once

#include <vector>

#include "platform/accessibility/accessible.h"

class TControl;

// The controls as assistive technology sees them: a tree of those that mean something to a
// user. Each control is a TAccessible of its own; this walks them (what changed is the
// application's TAccessibleTracker's to find).

// The controls a container shows to assistive technology, in tab order first and then in the
// order they were placed: its own children, with a child that is not in the tree replaced by
// its children.
std::vector<TControl*> AccessibleControls(const TControl& container);
