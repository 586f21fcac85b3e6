/*
 * Takes a snapshot of a tree of accessible objects as plain nodes, and lets the result be searched
 * and its roles printed. DescribeAccessible copies what each object answers at that moment,
 * converting its cp1250 texts to UTF-8, so the nodes hold no pointer back to the objects. Find
 * then works on the copy alone.
 */
#include "platform/accessibility/accessible.h"

#include <algorithm>

#include "platform/core/cp1250.h"

// Depth first, a node before its children, so the first of several equal matches wins. The name
// must be UTF-8 and match exactly; the pointer returned lies inside this tree and lasts only as
// long as it does.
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
    case TAccessibleRole::Alert:
      return "alert";
    case TAccessibleRole::Application:
      return "application";
  }
  // Reached only by a value that is no enumerator, since each one returns above.
  return "unknown";
}

TAccessibleNode DescribeAccessible(const TAccessible& top, int items) {
  TAccessibleNode node;
  node.role = top.AccessibleRole();
  node.name = Cp1250ToUtf8(top.AccessibleName());
  node.text = Cp1250ToUtf8(top.AccessibleText());
  node.states = top.AccessibleStates();
  node.extents = top.AccessibleExtents();
  // An object of role None keeps its own node here; its children are not lifted into its place.
  for (const TAccessible* child : top.AccessibleChildren())
    node.children.push_back(DescribeAccessible(*child, items));
  const int count = top.AccessibleItemCount();
  // With 5 items, a limit of 2 takes items 0 and 1, -1 takes all 5, and 0 takes none.
  const int taken = items < 0 ? count : std::min(count, items);
  for (int i = 0; i < taken; ++i) {
    TAccessibleNode item;
    item.role = top.AccessibleItemRole(i);
    item.name = Cp1250ToUtf8(top.AccessibleItem(i));
    item.states = top.AccessibleItemStates(i);
    item.extents = top.AccessibleItemExtents(i);
    node.children.push_back(std::move(item));
  }
  return node;
}
