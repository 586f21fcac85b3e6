#include "platform/accessibility/atk/atk_bridge.h"

#include <atk-bridge.h>
#include <atk/atk.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/accessibility/accessible.h"
#include "platform/accessibility/accessible_host.h"
#include "platform/accessibility/accessible_listener.h"
#include "platform/accessibility/atk/atk_object_host.h"
#include "platform/accessibility/atk/atk_util.h"
#include "platform/accessibility/atk/glib_loop_source.h"
#include "platform/accessibility/atk/onirka_accessible.h"
#include "platform/core/cp1250.h"

namespace {

// What the bridge last told the bus about an object, to report differences as changes.
struct TKnown {
  AtkObject* object = nullptr;
  std::string text;  // UTF-8
  uint32_t states = 0;
  int selected = -1;
  std::map<int, AtkObject*> items;
};

// The application's windows and message boxes as ATK objects: made as the tree is walked, told
// what changes in the controls as signals on the bus, and left defunct when their control goes.
class TAtkBridge : public TAccessibleListener, public TAtkObjectHost {
 public:
  explicit TAtkBridge(TAccessibleHost& host) : host_(host), loop_(host) {}
  ~TAtkBridge() override;

  // With `bus` false, only the objects: for tests and fuzzing, which call them directly.
  bool Start(bool bus);
  void Attach();

  AtkObject* Root() { return root_; }
  AtkObject* ObjectFor(TAccessible* accessible);
  AtkObject* ItemFor(TAccessible* list, int index) override;
  void Defer(std::function<void()> work) override { loop_.Defer(std::move(work)); }
  std::vector<AtkObject*> Children(AtkObject* object) override;

  void AccessibleChanged(TAccessible* accessible, TAccessibleEvent event) override;
  void AccessibleDestroyed(TAccessible* accessible) override;
  void Changed(TAccessible* accessible, AtkObject* object, TKnown& known, TAccessibleEvent event);
  bool AccessibleKey(const TAccessibleKey& key) override;
  void AccessibleBox(TAccessible* box, bool shown) override;

 private:
  AtkObject* NewObject(GType type, TAccessible* accessible, int item, AtkRole role);
  // The application's main window, the first of its children that is no box.
  TAccessible* MainWindow() const;
  // Where the focus is in a window that has the keyboard.
  void TellFocused(TAccessible* window);
  void EmitStates(TKnown& known, uint32_t now);
  void AccessibleAnnouncement(const std::string& text) override;
  void EmitText(TKnown& known, const std::string& now, bool edit);

  TAccessibleHost& host_;
  AtkObject* root_ = nullptr;
  std::unordered_map<TAccessible*, TKnown> known_;
  // The open message boxes, alerts on top of the window, the last one on top.
  std::vector<TAccessible*> boxes_;
  // Makes a box's objects, on top of those there are, and tells nothing yet.
  void AddBox(TAccessible* box);
  void EmitBoxShown(TAccessible* box);
  // The box on top has the keyboard, or has lost it to one over it or to its closing.
  void EmitBoxActive(TAccessible* box, bool active);
  // Tells a screen reader that has just begun to listen what it would have heard had it
  // listened all along: the window that has the keyboard and where the focus is in it.
  void TellWhatShows();
  bool adaptorStarted_ = false;
  TGlibLoopSource loop_;
};

TAtkBridge* bridge = nullptr;

AtkRole RoleOf(TAccessibleRole role) {
  switch (role) {
    case TAccessibleRole::Frame:
      return ATK_ROLE_FRAME;
    case TAccessibleRole::Entry:
      return ATK_ROLE_ENTRY;
    // A list of thousands is a table of one column to a screen reader, as the desktop's own
    // toolkits present their lists: it asks a table how many rows it has, where it would count
    // a list's items by fetching each of them.
    case TAccessibleRole::List:
      return ATK_ROLE_TABLE;
    case TAccessibleRole::ListItem:
      return ATK_ROLE_TABLE_CELL;
    case TAccessibleRole::Text:
      return ATK_ROLE_TEXT;
    case TAccessibleRole::PushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case TAccessibleRole::Label:
      return ATK_ROLE_LABEL;
    case TAccessibleRole::PopupMenu:
      return ATK_ROLE_POPUP_MENU;
    case TAccessibleRole::MenuItem:
      return ATK_ROLE_MENU_ITEM;
    case TAccessibleRole::Separator:
      return ATK_ROLE_SEPARATOR;
    case TAccessibleRole::Alert:
      return ATK_ROLE_ALERT;
    case TAccessibleRole::Application:
      return ATK_ROLE_APPLICATION;
    case TAccessibleRole::None:
      break;
  }
  return ATK_ROLE_UNKNOWN;
}

TAtkBridge::~TAtkBridge() {
  // First, while every object still answers: the bridge may still ask them on its way out.
  if (adaptorStarted_) atk_bridge_adaptor_cleanup();
  OnAtkSignalsHooked(nullptr);
  RemoveAccessibleListener(this);
  host_.RemoveLoopSource(&loop_);
  SetAtkObjectHost(nullptr);
  for (auto& [accessible, known] : known_) {
    for (auto& [index, item] : known.items) {
      Self(item)->accessible = nullptr;
      g_object_unref(item);
    }
    Self(known.object)->accessible = nullptr;
    g_object_unref(known.object);
  }
  SetAtkUtilRoot(nullptr);
  if (root_ != nullptr) {
    Self(root_)->accessible = nullptr;
    g_object_unref(root_);
  }
}

AtkObject* TAtkBridge::NewObject(GType type, TAccessible* accessible, int item, AtkRole role) {
  auto* object = ATK_OBJECT(g_object_new(type, nullptr));
  Self(object)->accessible = accessible;
  Self(object)->item = item;
  atk_object_initialize(object, nullptr);
  atk_object_set_role(object, role);
  return object;
}

// Everything that is on the form now, so that later changes have something to compare with;
// then the bridge hears the controls and runs on the loop. A box that showed before the bridge
// came (a failed start's, while the bus was still being asked) is told of as it would have been
// when it showed: it is still on the screen, and says why.
void TAtkBridge::Attach() {
  for (TAccessible* window : host_.AccessibleRoot().AccessibleChildren()) {
    if (window->AccessibleRole() == TAccessibleRole::Alert) {
      AddBox(window);
      continue;
    }
    std::function<void(TAccessible*)> walk = [&](TAccessible* accessible) {
      ObjectFor(accessible);
      for (TAccessible* child : accessible->AccessibleChildren()) walk(child);
    };
    walk(window);
  }
  AddAccessibleListener(this);
  host_.AddLoopSource(&loop_);
}

TAccessible* TAtkBridge::MainWindow() const {
  for (TAccessible* window : host_.AccessibleRoot().AccessibleChildren()) {
    if (window->AccessibleRole() != TAccessibleRole::Alert) return window;
  }
  return nullptr;
}

// The bus bridge sends nothing until it knows of a screen reader, which it learns a few turns of
// the loop after it started: a box already on the screen then, or the window already active
// (the splash), would never be read.
void TAtkBridge::TellWhatShows() {
  if (!boxes_.empty()) {
    EmitBoxShown(boxes_.back());
    return;
  }
  TAccessible* form = MainWindow();
  if (form == nullptr || !(form->AccessibleStates() & asActive)) return;
  AtkObject* frame = ObjectFor(form);
  g_signal_emit_by_name(frame, "activate");
  atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, TRUE);
  TellFocused(form);
}

void TAtkBridge::TellFocused(TAccessible* window) {
  if (TAccessible* focused = window->AccessibleFocused()) {
    if (focused->AccessibleStates() & asFocused)
      atk_object_notify_state_change(ObjectFor(focused), ATK_STATE_FOCUSED, TRUE);
  }
}

bool TAtkBridge::Start(bool bus) {
  root_ =
      NewObject(onirka_accessible_get_type(), &host_.AccessibleRoot(), -1, ATK_ROLE_APPLICATION);
  atk_object_set_name(root_, Cp1250ToUtf8(host_.AccessibleRoot().AccessibleName()).c_str());
  SetAtkUtilRoot(root_);
  SetAtkObjectHost(this);
  // Told once the bridge's hooks are all in place: on the loop's next turn.
  OnAtkSignalsHooked([this] { loop_.Defer([this] { TellWhatShows(); }); });
  if (!bus) {
    Attach();
    return true;
  }
  // The bridge serves its connections (the accessibility bus, the server that screen readers
  // connect to directly, and each of those connections) on GLib's default context. While a key
  // is forwarded it moves them onto a private context and runs that one itself until the answer
  // comes, then moves them back: between two turns of our loop they are always on this one.
  if (!loop_.AcquireContext()) return false;
  // The bridge says why when it finds no bus; a program without one has nothing to report.
  const GLogFunc previous = g_log_set_default_handler(
      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  const int result = atk_bridge_adaptor_init(nullptr, nullptr);
  g_log_set_default_handler(previous, nullptr);
  if (result != 0) return false;
  adaptorStarted_ = true;
  // ATK checks what clients on the bus ask (a range that ends before it starts) and complains
  // of it on our standard error: those are the callers' faults, not the program's, and any
  // process on the bus could fill the log with them.
  for (const char* domain : {"Atk", "atk-bridge"}) {
    g_log_set_handler(
        domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  }
  Attach();
  return true;
}

AtkObject* TAtkBridge::ObjectFor(TAccessible* accessible) {
  if (accessible == nullptr) return nullptr;
  auto it = known_.find(accessible);
  if (it != known_.end()) return it->second.object;
  const TAccessibleRole role = accessible->AccessibleRole();
  GType type = onirka_accessible_get_type();
  switch (role) {
    case TAccessibleRole::Frame:
    case TAccessibleRole::Alert:
      type = onirka_frame_get_type();
      break;
    case TAccessibleRole::Entry:
    case TAccessibleRole::Text:
    case TAccessibleRole::Label:
      type = onirka_text_get_type();
      break;
    case TAccessibleRole::List:
      type = onirka_table_get_type();
      break;
    case TAccessibleRole::PopupMenu:
      type = onirka_list_get_type();
      break;
    case TAccessibleRole::PushButton:
      type = onirka_button_get_type();
      break;
    default:
      break;
  }
  AtkObject* object = NewObject(type, accessible, -1, RoleOf(role));
  atk_object_set_name(object, Cp1250ToUtf8(accessible->AccessibleName()).c_str());
  // Left unset where there is none: the first announcement is told as a new description.
  if (const std::string description = accessible->AccessibleDescription(); !description.empty())
    atk_object_set_description(object, Cp1250ToUtf8(description).c_str());
  TAccessible* parent = accessible->AccessibleParent();
  atk_object_set_parent(object, parent != nullptr ? ObjectFor(parent) : root_);
  TKnown& known = known_[accessible];
  known.object = object;
  known.text = Cp1250ToUtf8(accessible->AccessibleText());
  known.states = accessible->AccessibleStates();
  known.selected = accessible->AccessibleSelectedItem();
  return object;
}

AtkObject* TAtkBridge::ItemFor(TAccessible* list, int index) {
  AtkObject* listObject = ObjectFor(list);
  if (listObject == nullptr || index < 0 || index >= list->AccessibleItemCount()) return nullptr;
  TKnown& known = known_[list];
  auto it = known.items.find(index);
  if (it != known.items.end()) return it->second;
  const TAccessibleRole role = list->AccessibleItemRole(index);
  // A menu's commands can be chosen through their action.
  AtkObject* item = NewObject(
      role == TAccessibleRole::MenuItem ? onirka_button_get_type() : onirka_accessible_get_type(),
      list, index, RoleOf(role));
  atk_object_set_name(item, Cp1250ToUtf8(list->AccessibleItem(index)).c_str());
  atk_object_set_parent(item, listObject);
  known.items[index] = item;
  return item;
}

std::vector<AtkObject*> TAtkBridge::Children(AtkObject* object) {
  std::vector<AtkObject*> children;
  OnirkaAccessible* self = Self(object);
  if (self->accessible == nullptr || self->item >= 0) return children;
  // A list's items are not among them: they are counted and made one at a time, as asked for.
  for (TAccessible* child : self->accessible->AccessibleChildren())
    children.push_back(ObjectFor(child));
  return children;
}

void TAtkBridge::EmitStates(TKnown& known, uint32_t now) {
  const uint32_t changed = known.states ^ now;
  known.states = now;
  for (const auto& [bit, state] : kAtkStates) {
    if (changed & bit) atk_object_notify_state_change(known.object, state, (now & bit) != 0);
  }
}

// In an edit, reports the change as the smallest removal and insertion, so that a screen
// reader echoes the typed letter rather than the whole field; any other text is replaced whole,
// to be read as a whole.
void TAtkBridge::EmitText(TKnown& known, const std::string& now, bool edit) {
  const std::string before = std::move(known.text);
  known.text = now;
  std::vector<const char*> a;
  std::vector<const char*> b;
  for (const char* p = before.c_str(); *p != '\0'; p = g_utf8_next_char(p)) a.push_back(p);
  a.push_back(before.c_str() + before.size());
  for (const char* p = now.c_str(); *p != '\0'; p = g_utf8_next_char(p)) b.push_back(p);
  b.push_back(now.c_str() + now.size());
  const size_t lengthA = a.size() - 1;
  const size_t lengthB = b.size() - 1;
  size_t prefix = 0;
  while (edit && prefix < lengthA && prefix < lengthB &&
         g_utf8_get_char(a[prefix]) == g_utf8_get_char(b[prefix])) {
    ++prefix;
  }
  size_t suffix = 0;
  while (edit && suffix < lengthA - prefix && suffix < lengthB - prefix &&
         g_utf8_get_char(a[lengthA - 1 - suffix]) == g_utf8_get_char(b[lengthB - 1 - suffix])) {
    ++suffix;
  }
  const gint position = static_cast<gint>(prefix);
  if (lengthA - prefix - suffix > 0) {
    const std::string removed(a[prefix], a[lengthA - suffix]);
    g_signal_emit_by_name(known.object, "text-remove", position,
                          static_cast<gint>(lengthA - prefix - suffix), removed.c_str());
  }
  if (lengthB - prefix - suffix > 0) {
    const std::string inserted(b[prefix], b[lengthB - suffix]);
    g_signal_emit_by_name(known.object, "text-insert", position,
                          static_cast<gint>(lengthB - prefix - suffix), inserted.c_str());
  }
}

void TAtkBridge::AccessibleChanged(TAccessible* accessible, TAccessibleEvent event) {
  AtkObject* object = ObjectFor(accessible);
  if (object == nullptr) return;
  Changed(accessible, object, known_[accessible], event);
}

void TAtkBridge::Changed(TAccessible* control, AtkObject* object, TKnown& known,
                         TAccessibleEvent event) {
  switch (event) {
    case TAccessibleEvent::FocusChanged:
      EmitStates(known, control->AccessibleStates());
      break;
    case TAccessibleEvent::ActiveChanged: {
      if (control->AccessibleRole() != TAccessibleRole::Frame) break;
      const uint32_t states = control->AccessibleStates();
      g_signal_emit_by_name(object, (states & asActive) ? "activate" : "deactivate");
      EmitStates(known, states);
      // The focused control is focused for a screen reader only while its window is active.
      if (TAccessible* focused = control->AccessibleFocused()) {
        if (ObjectFor(focused) != nullptr) {
          EmitStates(known_[focused], focused->AccessibleStates());
        }
      }
      break;
    }
    case TAccessibleEvent::TextChanged:
      EmitText(known, Cp1250ToUtf8(control->AccessibleText()),
               control->AccessibleRole() == TAccessibleRole::Entry);
      break;
    case TAccessibleEvent::CaretMoved: {
      // Only the focused control's caret is news; the pane's caret goes back to the start with
      // every new description, which is no move of the user's.
      const int caret = control->AccessibleCaret();
      if (caret >= 0 && (control->AccessibleStates() & asFocused))
        g_signal_emit_by_name(object, "text-caret-moved", caret);
      break;
    }
    case TAccessibleEvent::TextSelectionChanged:
      g_signal_emit_by_name(object, "text-selection-changed");
      break;
    case TAccessibleEvent::SelectionChanged: {
      const int before = known.selected;
      const int now = control->AccessibleSelectedItem();
      known.selected = now;
      if (auto it = known.items.find(before); it != known.items.end()) {
        atk_object_notify_state_change(it->second, ATK_STATE_SELECTED, FALSE);
      }
      AtkObject* item = now >= 0 ? ItemFor(control, now) : nullptr;
      if (item != nullptr) atk_object_notify_state_change(item, ATK_STATE_SELECTED, TRUE);
      g_signal_emit_by_name(object, "selection-changed");
      if (control->AccessibleRole() == TAccessibleRole::PopupMenu) {
        // The chosen command has the keyboard, as in any menu.
        if (auto it = known.items.find(before); it != known.items.end())
          atk_object_notify_state_change(it->second, ATK_STATE_FOCUSED, FALSE);
        if (item != nullptr) atk_object_notify_state_change(item, ATK_STATE_FOCUSED, TRUE);
        break;
      }
      // Picked while the user works elsewhere, it is news only where the program says so: a
      // focus moved into the list would take a screen reader's off the field.
      if (item != nullptr && (control->AccessibleStates() & asFocused))
        g_signal_emit_by_name(object, "active-descendant-changed", item);
      break;
    }
    case TAccessibleEvent::ItemsChanged:
      for (auto& [index, item] : known.items) {
        atk_object_set_name(item, Cp1250ToUtf8(control->AccessibleItem(index)).c_str());
      }
      g_signal_emit_by_name(object, "visible-data-changed");
      break;
    case TAccessibleEvent::StatesChanged:
      EmitStates(known, control->AccessibleStates());
      break;
    case TAccessibleEvent::PopupOpened: {
      TAccessible* form = control->AccessibleWindow();
      AtkObject* parent = form != nullptr ? ObjectFor(form) : nullptr;
      if (parent != nullptr) {
        atk_object_set_parent(object, parent);
        g_signal_emit_by_name(parent, "children-changed::add",
                              static_cast<gint>(Children(parent).size()) - 1, object);
      }
      known.selected = control->AccessibleSelectedItem();
      known.states = 0;
      EmitStates(known, control->AccessibleStates());
      // Opened from the keyboard, a command is chosen at once and has the keyboard.
      if (AtkObject* item = known.selected >= 0 ? ItemFor(control, known.selected) : nullptr) {
        atk_object_notify_state_change(item, ATK_STATE_SELECTED, TRUE);
        g_signal_emit_by_name(object, "selection-changed");
        atk_object_notify_state_change(item, ATK_STATE_FOCUSED, TRUE);
      }
      break;
    }
    case TAccessibleEvent::PopupClosed: {
      if (auto it = known.items.find(known.selected); it != known.items.end())
        atk_object_notify_state_change(it->second, ATK_STATE_FOCUSED, FALSE);
      known.selected = -1;
      EmitStates(known, 0);
      if (AtkObject* parent = object->accessible_parent)
        g_signal_emit_by_name(parent, "children-changed::remove", -1, object);
      break;
    }
    case TAccessibleEvent::NameChanged:
      atk_object_set_name(object, Cp1250ToUtf8(control->AccessibleName()).c_str());
      break;
    case TAccessibleEvent::Revealed:
      // Only a window that has the keyboard is activated.
      if (control->AccessibleRole() != TAccessibleRole::Frame ||
          !(control->AccessibleStates() & asActive))
        break;
      g_signal_emit_by_name(object, "activate");
      TellFocused(control);
      break;
  }
}

// The modifiers as a key event on the bus carries them: the window system's masks for Shift,
// Control and Alt (Mod1), which the bus's own modifier numbers follow.
unsigned ModifierMask(uint32_t modifiers) {
  constexpr unsigned kShiftMask = 1u << 0, kControlMask = 1u << 2, kAltMask = 1u << 3;
  unsigned mask = 0;
  if (modifiers & amShift) mask |= kShiftMask;
  if (modifiers & amControl) mask |= kControlMask;
  if (modifiers & amAlt) mask |= kAltMask;
  return mask;
}

// As the toolkits do: the typed text where it is a visible character (or any with Control held),
// else the key's name ("Return", "space").
bool TAtkBridge::AccessibleKey(const TAccessibleKey& key) {
  // A key without a name (one the backend could not name) would reach screen readers as
  // nothing at all, which some of them cannot take: the window alone gets it.
  if (!AtkKeySnooping() || key.keysym == 0) return false;
  std::string string = Cp1250ToUtf8(key.text);
  const gunichar first = string.empty() ? 0 : g_utf8_get_char_validated(string.c_str(), -1);
  if (string.empty() || first == static_cast<gunichar>(-1) || first == static_cast<gunichar>(-2) ||
      (!(key.modifiers & amControl) && !g_unichar_isgraph(first))) {
    string = key.name;
  }
  AtkKeyEventStruct event{};
  event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = ModifierMask(key.modifiers);
  event.keyval = key.keysym;
  event.length = static_cast<gint>(string.size());
  event.string = string.data();
  event.keycode = key.keycode;
  event.timestamp = static_cast<guint32>(key.timeMs);
  return SnoopAtkKey(event);
}

// Screen readers that know announcements say them; older ones (Orca 43) say a new description
// of the object they are on instead, so the focused control also takes the text as its
// description.
void TAtkBridge::AccessibleAnnouncement(const std::string& cp1250) {
  const std::string utf8 = Cp1250ToUtf8(cp1250);
  const char* text = utf8.c_str();
  if (*text == '\0') return;
  TAccessible* form = MainWindow();
  TAccessible* focused = form != nullptr ? form->AccessibleFocused() : nullptr;
  AtkObject* from = focused != nullptr ? ObjectFor(focused) : nullptr;
  if (from == nullptr) return;
  g_signal_emit_by_name(from, "announcement", text);
  // ATK tells no one of an object's first description, only of later changes: the first
  // symbol found would go unsaid. An empty one stands before it.
  if (atk_object_get_description(from) == nullptr) atk_object_set_description(from, "");
  atk_object_set_description(from, text);
}

void TAtkBridge::AddBox(TAccessible* box) {
  boxes_.push_back(box);
  ObjectFor(box);
  for (TAccessible* part : box->AccessibleChildren()) ObjectFor(part);
}

void TAtkBridge::EmitBoxShown(TAccessible* box) {
  AtkObject* alert = ObjectFor(box);
  g_signal_emit_by_name(root_, "children-changed::add",
                        static_cast<gint>(Children(root_).size()) - 1, alert);
  g_signal_emit_by_name(alert, "create");
  atk_object_notify_state_change(alert, ATK_STATE_VISIBLE, TRUE);
  atk_object_notify_state_change(alert, ATK_STATE_SHOWING, TRUE);
  EmitBoxActive(box, true);
}

// The box says which it is already (the application settles which box is on top before it
// tells of one shown or closing); what was last told of it is brought up to date with it.
void TAtkBridge::EmitBoxActive(TAccessible* box, bool active) {
  AtkObject* alert = ObjectFor(box);
  g_signal_emit_by_name(alert, active ? "activate" : "deactivate");
  atk_object_notify_state_change(alert, ATK_STATE_ACTIVE, active);
  known_[box].states = box->AccessibleStates();
  for (TAccessible* part : box->AccessibleChildren()) {
    if (part->AccessibleRole() != TAccessibleRole::PushButton) continue;
    atk_object_notify_state_change(ObjectFor(part), ATK_STATE_FOCUSED, active);
    known_[part].states = part->AccessibleStates();
  }
}

// A box is an alert of its own, beside the window: its title as its name, its message as a
// label inside it and its OK button. It is told of as a screen reader expects a new window to
// be: added to the application, created, shown, then activated with the focus on its button,
// by which time the alert's role and text are all there to be read. The box it covers loses
// the keyboard, and gets it back when this one closes.
void TAtkBridge::AccessibleBox(TAccessible* box, bool shown) {
  if (shown) {
    if (std::find(boxes_.begin(), boxes_.end(), box) != boxes_.end()) return;
    AddBox(box);
    if (boxes_.size() > 1) EmitBoxActive(boxes_[boxes_.size() - 2], false);
    EmitBoxShown(boxes_.back());
    return;
  }
  auto it = std::find(boxes_.begin(), boxes_.end(), box);
  if (it == boxes_.end()) return;
  const bool wasOnTop = it + 1 == boxes_.end();
  boxes_.erase(it);
  AtkObject* alert = ObjectFor(box);
  if (wasOnTop) g_signal_emit_by_name(alert, "deactivate");
  g_signal_emit_by_name(root_, "children-changed::remove", -1, alert);
  g_signal_emit_by_name(alert, "destroy");
  // The box and its pieces are gone as soon as this returns.
  const std::vector<TAccessible*> parts = box->AccessibleChildren();
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) AccessibleDestroyed(*part);
  AccessibleDestroyed(box);
  // The box under it has the keyboard again, and is read again as it was when it showed.
  if (wasOnTop && !boxes_.empty()) EmitBoxActive(boxes_.back(), true);
}

void TAtkBridge::AccessibleDestroyed(TAccessible* accessible) {
  auto it = known_.find(accessible);
  if (it == known_.end()) return;
  TKnown known = std::move(it->second);
  known_.erase(it);
  for (auto& [index, item] : known.items) {
    Self(item)->accessible = nullptr;
    g_object_unref(item);
  }
  Self(known.object)->accessible = nullptr;
  atk_object_notify_state_change(known.object, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(known.object);
}

}  // namespace

bool StartAccessibilityBridge(TAccessibleHost& host) {
  if (bridge != nullptr) return true;
  InstallAtkUtil();
  bridge = new TAtkBridge(host);
  if (!bridge->Start(true)) {
    StopAccessibilityBridge();
    return false;
  }
  return true;
}

AtkObject* StartAccessibleObjects(TAccessibleHost& host) {
  if (bridge == nullptr) {
    InstallAtkUtil();
    bridge = new TAtkBridge(host);
    bridge->Start(false);
  }
  return bridge->Root();
}

void StopAccessibilityBridge() {
  if (bridge == nullptr) return;
  delete bridge;
  bridge = nullptr;
}
