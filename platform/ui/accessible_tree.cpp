#include "platform/ui/accessible_tree.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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
struct TSeen {
  std::string name;
  std::string text;
  int caret = -1;
  std::pair<int, int> selection;
  int selected = -1;
  int items = 0;
  uint32_t states = 0;
};

std::unordered_map<const TControl*, TSeen>& Seen() {
  static std::unordered_map<const TControl*, TSeen> seen;
  return seen;
}

struct TTracking {
  std::unordered_set<const TControl*> touched;
  // Those of the report under way: what listeners touch while they hear it waits for the next.
  std::unordered_set<const TControl*> comparing;
  bool everything = true;  // the next report compares the whole tree
  bool listening = false;
};

TTracking& Tracking() {
  static TTracking tracking;
  return tracking;
}

// A control is compared when it or a control it lies in was touched: showing or hiding a
// panel changes what every control in it says.
bool Touched(const TControl& control) {
  const auto& touched = Tracking().comparing;
  for (const TControl* c = &control; c != nullptr; c = c->Parent()) {
    if (touched.contains(c)) return true;
  }
  return false;
}

void Compare(const TControl& control) {
  TSeen now;
  now.name = control.AccessibleName();
  now.text = control.AccessibleText();
  now.caret = control.AccessibleCaret();
  now.selection = control.AccessibleSelection();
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
    // A selection that stays empty while the caret moves is no news; one that grows, shrinks
    // or goes away is, but for one let go of as the focus leaves (the field's, on Tab): a
    // screen reader would say it was unselected over the next control's name.
    const bool hadSelection = before.selection.first != before.selection.second;
    const bool hasSelection = now.selection.first != now.selection.second;
    const bool leftWithTheFocus =
        !hasSelection && (before.states & asFocused) != 0 && (now.states & asFocused) == 0;
    if ((hadSelection || hasSelection) && before.selection != now.selection && !leftWithTheFocus)
      NotifyAccessible(c, TAccessibleEvent::TextSelectionChanged);
    if (before.selected != now.selected) NotifyAccessible(c, TAccessibleEvent::SelectionChanged);
  }
}

// In tree order, so that listeners hear the changes as a walk of the tree would find them.
void Sync(const TControl& control, bool all) {
  if (all || Touched(control)) Compare(control);
  for (TControl* child : AccessibleChildren(control)) Sync(*child, all);
}
}  // namespace

void AccessibleTouched(const TControl& control) {
  if (AccessibleListening()) Tracking().touched.insert(&control);
}

void AccessibleTouchedAll() {
  Tracking().everything = true;
}

void ReportAccessibleChanges(const std::vector<TForm*>& forms) {
  TTracking& tracking = Tracking();
  if (!AccessibleListening()) {
    // What was seen grows stale while nobody listens: a listener that comes back starts anew.
    if (tracking.listening) Seen().clear();
    tracking.listening = false;
    tracking.touched.clear();
    tracking.everything = true;
    return;
  }
  tracking.listening = true;
  if (!tracking.everything && tracking.touched.empty()) return;
  const bool all = tracking.everything;
  tracking.everything = false;
  tracking.comparing = std::move(tracking.touched);
  tracking.touched.clear();
  for (TForm* form : forms) Sync(*form, all);
  tracking.comparing.clear();
}

void AccessibleControlGone(TControl* control) {
  Seen().erase(control);
  Tracking().touched.erase(control);
  Tracking().comparing.erase(control);
  NotifyAccessibleDestroyed(control);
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
