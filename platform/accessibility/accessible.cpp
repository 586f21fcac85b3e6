#include "platform/accessibility/accessible.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/cp1250.h"
#include "platform/ui/form.h"
#include "platform/ui/win_control.h"

namespace {
std::vector<TAccessibleListener*>& Listeners() {
  static std::vector<TAccessibleListener*> listeners;
  return listeners;
}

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
    item.role = TAccessibleRole::ListItem;
    item.name = Cp1250ToUtf8(control.AccessibleItem(i));
    item.states = AccessibleItemStates(control, i);
    node.children.push_back(std::move(item));
  }
  return node;
}
struct TSeen {
  std::string name;
  std::string text;
  int caret = -1;
  int selected = -1;
  int items = 0;
  uint32_t states = 0;
};

std::unordered_map<const TControl*, TSeen>& Seen() {
  static std::unordered_map<const TControl*, TSeen> seen;
  return seen;
}

void Sync(const TControl& control) {
  TSeen now;
  now.name = control.AccessibleName();
  now.text = control.AccessibleText();
  now.caret = control.AccessibleCaret();
  now.selected = control.AccessibleSelectedItem();
  now.items = control.AccessibleItemCount();
  now.states = AccessibleStates(control);
  auto [it, first] = Seen().try_emplace(&control, now);
  if (!first) {
    TSeen before = std::move(it->second);
    it->second = now;
    auto* c = const_cast<TControl*>(&control);
    if (before.name != now.name) NotifyAccessible(c, TAccessibleEvent::NameChanged);
    if (before.states != now.states) NotifyAccessible(c, TAccessibleEvent::StatesChanged);
    if (before.items != now.items) NotifyAccessible(c, TAccessibleEvent::ItemsChanged);
    if (before.text != now.text) NotifyAccessible(c, TAccessibleEvent::TextChanged);
    if (before.caret != now.caret) NotifyAccessible(c, TAccessibleEvent::CaretMoved);
    if (before.selected != now.selected) NotifyAccessible(c, TAccessibleEvent::SelectionChanged);
  }
  for (TControl* child : AccessibleChildren(control)) Sync(*child);
}
}  // namespace

void SyncAccessible(const TForm& form) {
  if (Listeners().empty()) return;
  Sync(form);
}

void AddAccessibleListener(TAccessibleListener* listener) {
  Listeners().push_back(listener);
}

void RemoveAccessibleListener(TAccessibleListener* listener) {
  std::erase(Listeners(), listener);
}

bool AccessibleListening() {
  return !Listeners().empty();
}

void NotifyAccessible(TControl* control, TAccessibleEvent event) {
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleChanged(control, event);
}

void NotifyAccessibleDestroyed(TControl* control) {
  Seen().erase(control);
  if (Listeners().empty()) return;
  const std::vector<TAccessibleListener*> listeners = Listeners();
  for (TAccessibleListener* listener : listeners) listener->AccessibleDestroyed(control);
}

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
    if (win->Focused() && form != nullptr && form->Active()) states |= asFocused;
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
    default:
      break;
  }
  return states;
}

uint32_t AccessibleItemStates(const TControl& list, int index) {
  uint32_t states = asEnabled | asVisible | asSelectable;
  if (list.AccessibleSelectedItem() == index) states |= asSelected;
  if (AccessibleStates(list) & asShowing) states |= asShowing;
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

const TAccessibleNode* TAccessibleNode::Find(TAccessibleRole wanted,
                                             const std::string& wantedName) const {
  if (role == wanted && name == wantedName) return this;
  for (const TAccessibleNode& child : children) {
    if (const TAccessibleNode* found = child.Find(wanted, wantedName)) return found;
  }
  return nullptr;
}

TAccessibleNode DescribeAccessible(const TForm& form, int items) {
  return Describe(form, items);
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
  }
  return "unknown";
}
