/*
 * Flattens a container's children into the list a screen reader walks, looking through those whose
 * role is None; the tracker's Sync asks again at each level down.
 */
#include "platform/ui/accessible_tree.h"

#include <algorithm>

#include "platform/ui/win_control.h"

namespace {
void CollectChildren(const TControl& container, std::vector<TControl*>& out) {
  const auto* win = dynamic_cast<const TWinControl*>(&container);
  // Only windowed controls hold children, so any other adds nothing and ends the recursion.
  if (win == nullptr) return;
  // Windowed children in tab order first, as a keyboard user meets them; the rest as placed.
  std::vector<TControl*> children = win->Controls();
  // Stable, because equal tab orders and all unwindowed pairs compare as equal and must keep their
  // placed order.
  std::stable_sort(children.begin(), children.end(), [](TControl* a, TControl* b) {
    const auto* wa = dynamic_cast<TWinControl*>(a);
    const auto* wb = dynamic_cast<TWinControl*>(b);
    if ((wa != nullptr) != (wb != nullptr)) return wa != nullptr;
    return wa != nullptr && wa->TabOrder() < wb->TabOrder();
  });
  for (TControl* child : children) {
    if (child->AccessibleRole() == TAccessibleRole::None) {
      // Its children land at its position, their tab orders compared only among themselves.
      CollectChildren(*child, out);
    } else {
      out.push_back(child);
    }
  }
}
}  // namespace

std::vector<TControl*> AccessibleControls(const TControl& container) {
  std::vector<TControl*> out;
  CollectChildren(container, out);
  return out;
}
