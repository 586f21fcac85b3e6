#include "platform/ui/accessible_tree.h"

#include <algorithm>

#include "platform/core/cp1250.h"
#include "platform/ui/form.h"
#include "platform/ui/win_control.h"

namespace {
void CollectChildren(const TControl& container, std::vector<TControl*>& out) {
  const auto* win = dynamic_cast<const TWinControl*>(&container);
  if (win == nullptr) return;
  // Windowed children in tab order first, as a keyboard user meets them; the rest as placed.
  std::vector<TControl*> children = win->Controls();
  std::stable_sort(children.begin(), children.end(), [](TControl* a, TControl* b) {
    const auto* wa = dynamic_cast<TWinControl*>(a);
    const auto* wb = dynamic_cast<TWinControl*>(b);
    if ((wa != nullptr) != (wb != nullptr)) return wa != nullptr;
    return wa != nullptr && wa->TabOrder() < wb->TabOrder();
  });
  for (TControl* child : children) {
    if (child->AccessibleRole() == TAccessibleRole::None) {
      CollectChildren(*child, out);
    } else {
      out.push_back(child);
    }
  }
}

TAccessibleNode Describe(const TControl& control, int items) {
  TAccessibleNode node;
  node.role = control.AccessibleRole();
  node.name = Cp1250ToUtf8(control.AccessibleName());
  node.text = Cp1250ToUtf8(control.AccessibleText());
  node.states = AccessibleStates(control);
  node.extents = AccessibleExtents(control);
  for (TControl* child : AccessibleChildren(control))
    node.children.push_back(Describe(*child, items));
  const int count = control.AccessibleItemCount();
  const int taken = items < 0 ? count : std::min(count, items);
  for (int i = 0; i < taken; ++i) {
    TAccessibleNode item;
    item.role = control.AccessibleItemRole(i);
    item.name = Cp1250ToUtf8(control.AccessibleItem(i));
    item.states = AccessibleItemStates(control, i);
    item.extents = AccessibleItemExtents(control, i);
    node.children.push_back(std::move(item));
  }
  return node;
}
}  // namespace

std::vector<TControl*> AccessibleChildren(const TControl& container) {
  std::vector<TControl*> out;
  CollectChildren(container, out);
  return out;
}

TControl* AccessibleParent(const TControl& control) {
  for (TControl* p = control.Parent(); p != nullptr; p = p->Parent()) {
    if (p->AccessibleRole() != TAccessibleRole::None) return p;
  }
  return nullptr;
}

uint32_t AccessibleStates(const TControl& control) {
  uint32_t states = 0;
  const TForm* form = control.Form();
  const bool windowShown = form != nullptr && form->WindowShown() && form->Window() != nullptr &&
                           !form->Window()->Minimized();
  if (control.Enabled()) states |= asEnabled;
  if (control.Visible()) states |= asVisible;
  if (control.Showing() && windowShown) states |= asShowing;
  if (const auto* win = dynamic_cast<const TWinControl*>(&control)) {
    if (win->AcceptsFocus()) states |= asFocusable;
    // An open menu has the keyboard: the control under it has the focus back once it closes.
    if (win->Focused() && form != nullptr && form->Active() && form->PopupMenu() == nullptr)
      states |= asFocused;
  }
  switch (control.AccessibleRole()) {
    case TAccessibleRole::Frame:
      if (form != nullptr && form->Active()) states |= asActive;
      break;
    case TAccessibleRole::Entry:
      states |= asEditable | asSingleLine;
      break;
    case TAccessibleRole::Text:
      states |= asReadOnly | asMultiLine;
      break;
    case TAccessibleRole::List:
      states |= asManagesDescendants;
      break;
    case TAccessibleRole::PopupMenu:
      // Open with no command chosen yet, the menu itself has the keyboard.
      if (control.Showing() && control.AccessibleSelectedItem() < 0 && form != nullptr &&
          form->Active()) {
        states |= asFocusable | asFocused;
      }
      break;
    default:
      break;
  }
  return states;
}

uint32_t AccessibleItemStates(const TControl& list, int index) {
  uint32_t states = asSelectable;
  if (list.AccessibleItemEnabled(index)) states |= asEnabled;
  if (list.AccessibleSelectedItem() == index) states |= asSelected;
  // A menu's chosen command has the keyboard.
  if (list.AccessibleRole() == TAccessibleRole::PopupMenu &&
      list.AccessibleSelectedItem() == index && list.Form() != nullptr && list.Form()->Active()) {
    states |= asFocusable | asFocused;
  }
  // Only the rows on the screen are visible: a screen reader that trusts this (for a hit test,
  // for flat review) must not take the thousands scrolled away for what the user sees.
  if (!list.AccessibleItemRect(index).IsEmpty()) {
    states |= asVisible;
    if (AccessibleStates(list) & asShowing) states |= asShowing;
  }
  return states;
}

TRect AccessibleExtents(const TControl& control) {
  const TForm* form = control.Form();
  TPoint origin = control.FormOrigin();
  if (form != nullptr && form->Window() != nullptr) {
    const TPoint window = form->Window()->Position();
    origin.X += window.X;
    origin.Y += window.Y;
  }
  return Bounds(origin.X, origin.Y, control.Width(), control.Height());
}

TRect AccessibleItemExtents(const TControl& list, int index) {
  const TRect r = list.AccessibleItemRect(index);
  if (r.IsEmpty()) return {};
  const TRect control = AccessibleExtents(list);
  return r.Offset(control.Left, control.Top);
}

TRect AccessibleCharExtents(TControl& control, int offset) {
  const TRect r = control.AccessibleCharRect(offset);
  if (r.IsEmpty()) return {};
  const TRect origin = AccessibleExtents(control);
  return r.Offset(origin.Left, origin.Top);
}

TAccessibleNode DescribeAccessible(const TForm& form, int items) {
  return Describe(form, items);
}
