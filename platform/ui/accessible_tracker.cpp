#include "platform/ui/accessible_tracker.h"

#include "platform/accessibility/accessible.h"
#include "platform/accessibility/accessible_listener.h"
#include "platform/ui/accessible_tree.h"
#include "platform/ui/form.h"

void TAccessibleTracker::Touched(const TControl& control) {
  if (AccessibleListening()) touched_.insert(&control);
}

void TAccessibleTracker::Announce(const std::string& text) {
  if (AccessibleListening() && !text.empty()) news_.push_back(text);
}

// A control is compared when it or a control it lies in was touched: showing or hiding a
// panel changes what every control in it says.
bool TAccessibleTracker::IsTouched(const TControl& control) const {
  for (const TControl* c = &control; c != nullptr; c = c->Parent()) {
    if (comparing_.contains(c)) return true;
  }
  return false;
}

void TAccessibleTracker::Compare(const TControl& control) {
  TSeen now;
  now.name = control.AccessibleName();
  now.text = control.AccessibleText();
  now.caret = control.AccessibleCaret();
  now.selection = control.AccessibleSelection();
  now.selected = control.AccessibleSelectedItem();
  now.items = control.AccessibleItemCount();
  now.states = control.AccessibleStates();
  auto [it, first] = seen_.try_emplace(&control, now);
  if (first) return;
  TSeen before = std::move(it->second);
  it->second = now;
  auto* c = const_cast<TControl*>(&control);
  if (before.name != now.name) NotifyAccessible(c, TAccessibleEvent::NameChanged);
  if (before.states != now.states) NotifyAccessible(c, TAccessibleEvent::StatesChanged);
  if (before.items != now.items) NotifyAccessible(c, TAccessibleEvent::ItemsChanged);
  if (before.text != now.text) NotifyAccessible(c, TAccessibleEvent::TextChanged);
  if (before.caret != now.caret) NotifyAccessible(c, TAccessibleEvent::CaretMoved);
  // A selection that stays empty while the caret moves is no news; one that grows, shrinks or
  // goes away is, but for one let go of as the focus leaves (the field's, on Tab): a screen
  // reader would say it was unselected over the next control's name.
  const bool hadSelection = before.selection.first != before.selection.second;
  const bool hasSelection = now.selection.first != now.selection.second;
  const bool leftWithTheFocus =
      !hasSelection && (before.states & asFocused) != 0 && (now.states & asFocused) == 0;
  if ((hadSelection || hasSelection) && before.selection != now.selection && !leftWithTheFocus)
    NotifyAccessible(c, TAccessibleEvent::TextSelectionChanged);
  if (before.selected != now.selected) NotifyAccessible(c, TAccessibleEvent::SelectionChanged);
}

// In tree order, so that listeners hear the changes as a walk of the tree would find them.
void TAccessibleTracker::Sync(const TControl& control, bool all) {
  if (all || IsTouched(control)) Compare(control);
  for (TControl* child : AccessibleControls(control)) Sync(*child, all);
}

void TAccessibleTracker::Report(const std::vector<TForm*>& forms) {
  if (!AccessibleListening()) {
    // What was seen grows stale while nobody listens: a listener that comes back starts anew.
    if (listening_) seen_.clear();
    listening_ = false;
    touched_.clear();
    news_.clear();
    everything_ = true;
    return;
  }
  listening_ = true;
  if (everything_ || !touched_.empty()) {
    const bool all = everything_;
    everything_ = false;
    comparing_ = std::move(touched_);
    touched_.clear();
    for (TForm* form : forms) Sync(*form, all);
    comparing_.clear();
  }
  const std::vector<std::string> news = std::move(news_);
  news_.clear();
  for (const std::string& text : news) NotifyAccessibleAnnouncement(text);
}

void TAccessibleTracker::Gone(TControl* control) {
  seen_.erase(control);
  touched_.erase(control);
  comparing_.erase(control);
  NotifyAccessibleDestroyed(control);
}
